// Small path and text helpers of the core's interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The folder separator of a path: '\\' for a path in an explicit Windows
// form, with a drive ("C:\\") or a share ("\\\\server"), else '/' (anywhere
// else '\\' is a character of a name).
char PathSeparator(std::string_view path);
// Where the file name of a path begins (after its last separator; 0 without one).
size_t NameStart(std::string_view path);
// Where the extension of the file name begins (its last '.'); the path's
// length when the name has none (a '.' of a folder name does not count).
size_t ExtensionStart(std::string_view path);
// Whether the file name's extension is the given one, letters in any case ("a.CDA" has "cda").
bool HasExtension(std::string_view path, std::string_view extension);
// A path that names its own root: "/...", a drive ("C:..."), a share ("\\\\...").
// A relative path is read against a folder instead.
bool IsRootedPath(std::string_view path);
// "NUL" and "/dev/null": an output that is thrown away.
bool IsNullOutput(std::string_view path);

// A text with the path separator it uses (PathSeparator).
class PathString {
public:
    PathString() = default;
    explicit PathString(std::string_view text) { Assign(text); }
    void Assign(std::string_view text);
    const std::string& text() const { return text_; }
    char separator() const { return separator_; }
    // The part after the last separator.
    std::string GetFileName() const;
    // The part up to and including the last separator; empty when there is none.
    std::string GetDir() const;
    // The folder in place of the path's own, keeping the file name; the
    // folder gets the path's separator at its end when it lacks one.
    void ReplaceRoot(std::string_view folder);

private:
    std::string text_;
    char separator_ = '/';
};

// The part after the last '.', the whole text when there is none.
std::string GetFileExt(std::string_view text);
// Everything from the last '.' on removed, when there is one.
std::string RemoveExtension(std::string_view text);
// The first three characters removed when the second and third are ":\".
std::string StripDrive(std::string_view text);
std::string JoinStrings(std::string_view first, std::string_view second);
// The characters up to the first carriage return, line feed or end.
std::string ReadLine(std::string_view text);
