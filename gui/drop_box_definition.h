// The drop box's definition document apart from the window: the cleaning of
// a fetched text, where its XML part lies, names relative to the definition,
// the preset values it may apply, the choice combo's indexing and the
// geometry of the thumbnail mosaic.
#pragma once

#include "kzcommon/cxml.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A fetched text as the drop box reads it: every "<br" up to and including
// the next '>' removed (the rest dropped when no '>' follows), "&lt;",
// "&gt;", "&quot;" and "&nbsp;" decoded; any other '&' stays.
std::string CleanFetchedDefinition(const std::string& body);

// The XML part: from the first "<?xml" after which both "<dropbox>" and
// "</dropbox>" occur; when that lies more than 4 bytes in (a page around
// it), the part ends right after "</dropbox>", else it is the whole rest.
// False when there is none.
bool FindDefinitionXml(const std::string& text, size_t& start, size_t& length);

// A "bg" or "src" value: with "://" it stands as it is; otherwise it is
// taken from the folder of the definition (up to its last '\' when it holds
// one, else its last '/').
std::string DefinitionRelativeName(const std::string& definition, const std::string& value);

// The preference values below the element as a value document that
// LoadPrefs applies, without the keys a downloaded document must never set
// (IsProtectedPrefKey); empty when the element holds none.
std::string PresetValuesText(XmlNode element);

// What an index of the menu-and-catalog combo (1112) addresses, with M menus.
struct DropBoxChoice {
    enum Kind { Box, Menu, Catalog } kind = Box;
    int number = 0;  // from 1: the "menu[%d]" or "catalog[%d]"
};
DropBoxChoice ChoiceOfIndex(int index, int menus);

// The mosaic of thumbnails over the picture, from the first frame of a task.
struct MosaicLayout {
    int tileWidth = 0, tileHeight = 0;
    int columns = 0, rows = 0;
    int interval = 0;  // frames between two thumbnails
    bool usable() const { return tileWidth > 0 && tileHeight > 0 && rows > 0 && columns > 0 && interval > 0; }
};
MosaicLayout ComputeMosaic(int pictureWidth, int pictureHeight, int barHeight, int columns, int frameWidth,
                           int frameHeight, int64_t durationMs, double frameRate);
// Where thumbnail number `count` goes: rows fill from the bottom, above the bar strip.
void MosaicTilePosition(const MosaicLayout& layout, int pictureHeight, int barHeight, int count, int& x, int& y);
