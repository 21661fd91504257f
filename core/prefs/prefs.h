// The preference tree: typed nodes addressed by dotted keys, built from the
// definition file and overwritten by value files.
//
// Reads take no lock and never allocate. Text values live in buffers that are
// never freed while the tree exists (a replaced text is retired, not freed),
// so a text returned by a read stays valid while other threads set new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CXML;
struct XmlDamage;

enum class PrefType : uint8_t {
    None = 0,
    Int = 1,
    Enum = 2,
    Bool = 3,
    Float = 4,
    String = 5,
    File = 6,
    Dir = 7,
    Node = 8,
    Root = 9,
    LoadedRoot = 10,  // the root of a loaded tree; it has no name
};

enum PrefFlags : uint8_t {
    PrefNoSave = 1,
    PrefNoRevert = 2,
};

// The name of a type in definition files and dumps ("" for None and LoadedRoot).
const char* PrefTypeName(PrefType type);
inline bool IsIntType(PrefType t) { return t == PrefType::Int || t == PrefType::Enum || t == PrefType::Bool; }
inline bool IsTextType(PrefType t) { return t == PrefType::String || t == PrefType::File || t == PrefType::Dir; }
inline bool IsLeafType(PrefType t) { return t >= PrefType::Int && t <= PrefType::Dir; }

// What a dump document holds beside the keys (Prefs::DumpXml's mask).
enum DumpMask : unsigned {
    DumpEveryLeaf = 1,  // default values too, not only the changed ones
    DumpType = 2,
    DumpText = 4,
    DumpEnums = 8,
    DumpValue = 16,
    DumpDesc = 32,
    DumpRange = 64,
};

// The raw value word: an integer, or the address of a float or text.
using PrefValue = intptr_t;

struct PrefNode {
    PrefType type = PrefType::None;
    uint8_t flags = 0;
    int16_t min = 0;
    int32_t max = 0;
    std::string label;
    std::string key;          // this node's own key component
    std::string fullKey;      // the dotted key from the root
    std::vector<std::string> items;
    std::string description;

    // Values by type: integers for int, enum and bool; a float; or a text.
    int64_t intValue = 0;
    int64_t intDefault = 0;
    float floatValue = 0.0f;
    float floatDefault = 0.0f;
    bool hasFloatDefault = false;
    const char* textValue = nullptr;    // null: unset
    const char* textDefault = nullptr;

    std::vector<std::unique_ptr<PrefNode>> children;

    bool IsLeaf() const { return IsLeafType(type); }
};

// One {key, option text} pair of an option table; a null key ends the table.
struct PrefOption {
    const char* key;
    const char* option;
};

// How a typed setter reports a value of the wrong type: the key and a caption
// such as "Integer type expected". The GUI installs a message box; the default logs.
using PrefMismatchHook = void (*)(const char* key, const char* caption);
void SetPrefMismatchHook(PrefMismatchHook hook);

class Prefs {
public:
    Prefs();
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Lookup and reads.
    PrefNode* Lookup(std::string_view key) const;
    PrefNode* Lookup(const char* key) const;  // null: the root
    PrefValue GetValue(const char* key) const;
    int GetInt(const char* key) const;
    bool GetBool(const char* key) const;
    float GetFloat(const char* key) const;
    const char* GetString(const char* key) const;
    std::string GetStringCopy(const char* key, char leading) const;
    const char* GetEnumText(const char* key, int index) const;
    static const char* GetEnumItem(const PrefNode* node, int index);
    std::string GetValueString(const char* key) const;
    static size_t FormatValue(const PrefNode* node, char* buffer, size_t size);
    size_t GetValueText(const char* key, char* buffer, size_t size) const;
    static bool IsNodeDefault(const PrefNode* node);
    bool IsDefault(const char* key) const;

    // Writes.
    void SetInt(const char* key, int value);
    void SetBool(const char* key, bool value);
    void SetFloat(const char* key, float value);
    void SetString(const char* key, const char* text);
    void SetNodeText(PrefNode* node, const char* text);
    void SetNodeValue(PrefNode* node, PrefValue value);
    void SetNodeDefault(PrefNode* node, PrefValue value, bool apply);
    bool SetDefault(const char* key, PrefValue value, bool apply);
    void Revert(const char* key);
    void RevertNode(PrefNode* node);
    // Parses a text by the node's type and stores it; false for a null text, a
    // missing key, a non-leaf type, or a text that does not read as the type
    // (the type's rules still store their reading of it).
    bool SetNodeFromText(PrefNode* node, const char* text);
    bool SetFromText(const char* key, const char* text);
    void Clear();

    // Command-line options from a table of {key, option text} pairs.
    std::string BuildOptions(const PrefOption* table, const char* separator) const;
    std::string BuildOptionsSpaced(const PrefOption* table) const { return BuildOptions(table, " "); }
    std::string BuildOptionsChar(const PrefOption* table, char separator) const;

    // Files.
    int LoadDefinitions(const char* path, const char* rootName);
    int LoadDefinitionsFromMemory(const char* text, size_t length, const char* rootName);
    // A damaged file is kept beside itself and reported (core/host/damaged_files.h);
    // the values that could be read are applied, and the result is -1 then.
    int LoadValues(const char* path, const char* startPath);
    int LoadValuesFromMemory(const char* text, size_t length, const char* startPath);
    // Applies the value element under the document's cursor to the key (null: the
    // root); of a damaged document, the leaves that were cut off are left as they are.
    void ApplyValues(CXML& document, const char* key, const XmlDamage* damage = nullptr);
    void ApplyRelativeValue(PrefNode* node, const char* text);
    int Save(const char* path);
    // The dump document of a key's subtree (null: the whole tree); its length.
    size_t DumpXml(std::string& out, const char* key, bool brief, const char* stylesheet, int depth,
                   unsigned mask);
    // Applies a value file while keeping the listed keys (null-terminated list).
    int LoadPresetFile(const char* path, const char* const* keepList, bool log);
    int RevertPreferences();

    PrefNode& root() { return root_; }
    const std::string& definitionPath() const { return definitionPath_; }
    // Guards text replacement and whole value-file loads; recursive.
    std::recursive_mutex& mutex() { return mutex_; }

private:
    struct KeyHash {
        size_t operator()(std::string_view key) const;
    };
    struct KeyEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };

    int ParseDefinitions(CXML& document, const char* rootName);
    void BuildIndex();
    const char* StoreText(const char* text);
    void ApplyText(PrefNode* node, const char* text);
    void Mismatch(const char* key, const char* caption) const;
    void WriteNodeXml(CXML& out, const PrefNode* node, unsigned mask, int depth, const std::string& prefix,
                      bool brief) const;

    PrefNode root_;
    std::string definitionPath_;
    std::recursive_mutex mutex_;
    std::unordered_map<std::string_view, PrefNode*, KeyHash, KeyEqual> index_;
    std::mutex storeMutex_;
    std::deque<std::unique_ptr<char[]>> textStore_;
};

// The program's one preference tree.
Prefs& ThePrefs();

// Clears the tree and loads the definitions (from a file, or from the text of
// the given length), then sets the defaults that depend on this machine.
int LoadCoreDefinitions(bool fromMemory, const char* source, size_t length, const char* rootName);
void LocateAviSynth();
// A path (as told by its first characters) goes to LoadValues, a text to LoadValuesFromMemory.
int LoadPrefs(const char* textOrPath, size_t length, const char* startPath);
int SavePrefs(const char* path);
int LoadPresetFile(const char* path, const char* const* keepList, bool log);
int RevertPreferences();
// The path of the last preset loaded with logging.
std::string CurrentPresetPath();
void SetCurrentPresetPath(const std::string& path);

// The keys a revert keeps, null-terminated.
extern const char* const kRevertKeepList[];
