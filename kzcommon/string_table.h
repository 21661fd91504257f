// CStringTable: the display texts of one section of lang.xml in one language.
//
// lang.xml:
//   <lang>
//     <language name="English"/>                    languages, numbered from 1
//     <language name="中文" resource="zizid64_zh.dll"/>
//     <section name="kzcore">
//       <string key="inited">
//         <text>Engine started</text>               one text per language, in order;
//         <text>引擎已启动</text>                     a missing one falls back to the first
//       </string>
//     </section>
//   </lang>
// Language 0 is the default, the first language.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class CStringTable {
public:
    // 0 when loaded. The list buffer (when given) receives the language names joined by ';'.
    int Load(const char* file, const char* section, int language, char* list = nullptr, size_t size = 0);
    // The display text of a key, or fallback (an empty text when null) when it is missing.
    const char* GetString(const char* key, int reserved = 0, const char* fallback = nullptr) const;
    // The resource library the chosen language names, or "".
    const std::string& GetResource() const { return resource_; }
    bool IsEmpty() const { return texts_.empty(); }
    void Destroy();

private:
    std::unordered_map<std::string, std::string> texts_;
    std::string resource_;
};
