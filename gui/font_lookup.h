// The fonts the subtitle renderer can use, by the names a user picks them by.
// fontconfig lists the faces: each as "Family Style" with its absolute file
// path, in one stable order (by name, then path), read afresh on every open
// so a changed font configuration is seen. GUI thread only.
#pragma once

#include <string>

// A one-list enumerator: a non-empty subkey opens the font list and gives
// face 0; an empty subkey (or null with outputs) gives the next face; null
// with null outputs closes the list. 0 when a face was given, -1 when no more
// faces are left or none could be listed.
int EnumRegistryValue(const char* subkey, std::string* name, std::string* file);

// The file of the first face whose name begins with the text (ignoring case); "" when none.
std::string FindFontFile(const std::string& namePrefix);
// The name of the first face whose file is the path; "" when none.
std::string FindFontName(const std::string& file);
// Every face's name in list order, joined by '|'; "" when there is none.
std::string ListFonts();

// The locale's character set is GBK or GB18030 (the Chinese ANSI code page 936).
bool UsesChineseCodePage();
// The file of the first face fontconfig matches for Chinese ("zh-cn"); "" when none.
std::string DefaultChineseFontFile();
