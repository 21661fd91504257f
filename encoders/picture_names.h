// The file names of an image sequence's pictures: the output's name without
// its extension, the postfix with the picture's number, a '.' and the
// extension ("clip_007.JPG" from "clip" and "_%03d"). The postfix is a
// printf-like pattern that can come from outside (a preset, the web
// interface), so it is read here and never handed to a formatting routine.
#pragma once

#include <string>

class PictureNames {
public:
    // A single picture takes no postfix. False when the postfix has not
    // exactly one integer conversion ("%d", "%i" or "%u", with the flags '0'
    // or '-' and a width of at most two digits) besides "%%".
    bool Set(const std::string& postfix, const std::string& extension, bool single);
    std::string NameFor(const std::string& baseName, long long number) const;

private:
    bool numbered_ = false;
    std::string before_;  // the postfix's text around its conversion, "%%" read as '%'
    std::string after_;
    int width_ = 0;
    bool zeroPadded_ = false;
    bool leftAligned_ = false;
    std::string extension_;
};
