/*
 * Finds font files and names through fontconfig. ListFaces reads all faces into a sorted list, and
 * EnumRegistryValue hands them out one per call from a single shared position. ForEachFace runs
 * such a walk from opening to closing for FindFontFile, FindFontName and ListFonts. As the
 * position is shared, walks must not be nested or run on two threads at once.
 * DefaultChineseFontFile does without the list and asks fontconfig for its best match.
 */
#include "gui/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

struct FontFace {
    std::string name;
    std::string file;
};

// Holds the faces as they were when the walk was opened; next is the index of the face to hand out
// next. A font installed during a walk appears only after the next opening.
struct Enumeration {
    bool open = false;
    std::vector<FontFace> faces;
    size_t next = 0;
};

Enumeration& TheEnumeration() {
    static Enumeration enumeration;
    return enumeration;
}

// Takes the first value only, and gives an empty text if there is none. The text belongs to the
// pattern, so it is copied before the pattern is destroyed.
std::string PatternText(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return std::string();
    return reinterpret_cast<const char*>(value);
}

// A configuration of its own per listing, so FONTCONFIG_FILE is read each time.
std::vector<FontFace> ListFaces() {
    std::vector<FontFace> faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    // If any step above failed, set is null and the loop is skipped, while the clean-up below
    // still frees what was made.
    for (int i = 0; set && i < set->nfont; ++i) {
        FontFace face;
        face.file = PatternText(set->fonts[i], FC_FILE);
        const std::string family = PatternText(set->fonts[i], FC_FAMILY);
        const std::string style = PatternText(set->fonts[i], FC_STYLE);
        // A face is of use only with an absolute path and a family name; a missing style is
        // accepted.
        if (face.file.empty() || face.file[0] != '/' || family.empty()) continue;
        face.name = style.empty() ? family : family + " " + style;
        faces.push_back(std::move(face));
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // The order makes the searches repeatable: "Arial" comes before "Arial Bold", and faces of the
    // same name are ordered by file.
    std::sort(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) {
        return a.name != b.name ? a.name < b.name : a.file < b.file;
    });
    return faces;
}

// Walks every face through the enumerator until visit answers true; the list is closed after.
template <typename Visit>
void ForEachFace(Visit visit) {
    std::string name, file;
    // The opening call already returns the first face, so the body runs for it before the empty
    // subkey asks for the next.
    for (int result = EnumRegistryValue("fonts", &name, &file); result == 0;
         result = EnumRegistryValue("", &name, &file))
        if (visit(name, file)) break;
    // Needed after an early break as well; it drops the list and its memory.
    EnumRegistryValue(nullptr, nullptr, nullptr);
}

}  // namespace

// Three nulls close the walk. A subkey that is not empty makes a new listing and starts at its
// first face, whatever its text is; an empty one goes on. The result is 0 with a face, or -1 when
// the list is at its end or not open.
int EnumRegistryValue(const char* subkey, std::string* name, std::string* file) {
    Enumeration& enumeration = TheEnumeration();
    if (!subkey && !name && !file) {
        enumeration = Enumeration{};
        return 0;
    }
    if (subkey && *subkey) {
        enumeration.faces = ListFaces();
        enumeration.open = true;
        enumeration.next = 0;
    }
    if (!enumeration.open || enumeration.next >= enumeration.faces.size()) return -1;
    const FontFace& face = enumeration.faces[enumeration.next++];
    if (name) *name = face.name;
    if (file) *file = face.file;
    return 0;
}

std::string FindFontFile(const std::string& namePrefix) {
    std::string found;
    // An empty prefix would match the first face of all, so it is answered with no file.
    if (namePrefix.empty()) return found;
    ForEachFace([&](const std::string& name, const std::string& file) {
        // Case is ignored and the first match in name order wins: "arial" finds "Arial" if
        // present, and "Arial Bold" otherwise.
        if (name.size() < namePrefix.size() || strncasecmp(name.c_str(), namePrefix.c_str(), namePrefix.size()) != 0)
            return false;
        found = file;
        return true;
    });
    return found;
}

std::string FindFontName(const std::string& fontFile) {
    std::string found;
    if (fontFile.empty()) return found;
    ForEachFace([&](const std::string& name, const std::string& file) {
        // The path must match exactly. If a file holds several faces, the one first in name order
        // gives the result.
        if (file != fontFile) return false;
        found = name;
        return true;
    });
    return found;
}

std::string ListFonts() {
    std::string names;
    ForEachFace([&](const std::string& name, const std::string&) {
        if (!names.empty()) names += '|';
        names += name;
        // Never ends the walk early, so every face is listed; a name found in two files appears
        // twice.
        return false;
    });
    return names;
}

bool UsesChineseCodePage() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides, in the order of precedence that
    // locales use.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = std::getenv(variable);
        if (locale && *locale) break;
    }
    if (!locale) return false;
    std::string upper(locale);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const size_t dot = upper.find('.');
    if (dot == std::string::npos) return false;
    // "ZH_CN.GB-18030@X" gives "GB-18030", and without its hyphen "GB18030", which is accepted.
    // With no '@' the length is larger than the text, so substr takes all that follows the dot.
    std::string charset = upper.substr(dot + 1, upper.find('@', dot) - dot - 1);
    std::erase(charset, '-');
    return charset == "GBK" || charset == "GB18030" || charset == "GB2312" || charset == "CP936";
}

std::string DefaultChineseFontFile() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcPatternCreate();
    if (pattern && FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"))) {
        // Both substitutions must come before FcFontMatch, which expects a pattern completed by
        // them.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            // fontconfig always answers with some face: only one that covers Chinese counts.
            FcLangSet* langs = nullptr;
            // Only FcLangEqual is accepted, so a face that covers just the Chinese of another
            // territory does not count. The language set belongs to the match and is not freed
            // here.
            if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual)
                file = PatternText(match, FC_FILE);
            FcPatternDestroy(match);
        }
    }
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}
