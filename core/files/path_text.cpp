/*
 * Takes paths apart and puts them together as plain text, without touching the disk. Name and
 * extension lookups first settle which separator the path uses: the free functions work it out
 * from the text on each call, while PathString stores it in Assign and its getters search for the
 * stored one. The extension helpers that return strings look for the last '.' in the whole text,
 * folder names included.
 */
#include "core/files/path_text.h"

#include <cctype>

namespace {

// A path in an explicit Windows form, with a drive ("C:\\") or a share
// ("\\\\server"); anywhere else '\\' is a character of a name.
bool IsWindowsPathForm(std::string_view path) {
    // The cast is needed because isalpha is undefined for negative char values. "C:/x" and "C:x"
    // fail the third test, so their separator is '/'.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       path[2] == '\\';
    return drive || path.starts_with("\\\\");
}

}  // namespace

char PathSeparator(std::string_view path) { return IsWindowsPathForm(path) ? '\\' : '/'; }

size_t NameStart(std::string_view path) {
    size_t at = path.rfind(PathSeparator(path));
    return at == std::string_view::npos ? 0 : at + 1;
}

size_t ExtensionStart(std::string_view path) {
    size_t dot = path.rfind('.');
    // In "/a.b/c" the last '.' is at 2 but the name starts at 5, so the result is the length, 6.
    return dot == std::string_view::npos || dot < NameStart(path) ? path.size() : dot;
}

bool HasExtension(std::string_view path, std::string_view extension) {
    const size_t dot = ExtensionStart(path);
    // The extension is given without its '.'. A name without one never matches, not even an empty
    // extension, while "a." does match an empty one.
    if (dot == path.size() || path.size() - dot - 1 != extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[dot + 1 + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

bool IsRootedPath(std::string_view path) {
    return path.starts_with('/') || (path.size() > 1 && path[1] == ':') || path.starts_with("\\\\");
}

bool IsNullOutput(std::string_view path) { return path == "NUL" || path == "/dev/null"; }

void PathString::Assign(std::string_view text) {
    text_.assign(text);
    separator_ = PathSeparator(text_);
}

std::string PathString::GetFileName() const {
    size_t at = text_.rfind(separator_);
    return at == std::string::npos ? text_ : text_.substr(at + 1);
}

void PathString::ReplaceRoot(std::string_view folder) {
    std::string root(folder);
    if (root.empty() || root.back() != separator_) root += separator_;
    // GetFileName runs before Assign overwrites the text, and Assign then picks the separator
    // afresh from the joined path.
    Assign(root + GetFileName());
}

std::string PathString::GetDir() const {
    size_t at = text_.rfind(separator_);
    return at == std::string::npos ? std::string() : text_.substr(0, at + 1);
}

std::string GetFileExt(std::string_view text) {
    size_t dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(dot + 1));
}

std::string RemoveExtension(std::string_view text) {
    size_t dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(0, dot));
}

std::string StripDrive(std::string_view text) {
    if (text.size() >= 3 && text[1] == ':' && text[2] == '\\') text.remove_prefix(3);
    return std::string(text);
}

std::string JoinStrings(std::string_view first, std::string_view second) {
    std::string out(first);
    out.append(second);
    return out;
}

std::string ReadLine(std::string_view text) {
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}
