/*
 * Turns the text of a definition into what the drop box can use, and does the arithmetic behind
 * its choice combo and its mosaic. A page that writes its tags as entities has to go through
 * CleanFetchedDefinition before FindDefinitionXml, because the search looks for literal tags.
 * PresetValuesText works on the parsed element and filters it by key path. ComputeMosaic produces
 * the layout that MosaicTilePosition then reads for single thumbnails. The functions share no
 * state between calls.
 */
#include "gui/drop_box_definition.h"

#include "core/prefs/protected_prefs.h"

#include <sstream>

namespace {

constexpr size_t kPageOffsetLimit = 4;

struct Entity {
    const char* name;  // after the '&'
    char decoded;
};
constexpr Entity kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"nbsp;", ' '}};

// Copies the "node" children of `from` into `to`, each with its key path,
// leaving out the protected keys and whatever lies below them.
void CopyAllowedNodes(XmlNode from, XmlNode to, const std::string& prefix) {
    for (XmlNode child = from.child("node"); child; child = child.next_sibling("node")) {
        // The full path is what gets checked: a node "b" inside a node "a" is tested as "a.b".
        const std::string key = prefix.empty() ? child.attribute("key").value()
                                               : prefix + "." + child.attribute("key").value();
        if (IsProtectedPrefKey(key.c_str())) continue;
        XmlNode copy = to.append_child("node");
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
            copy.append_attribute(a.name()) = a.value();
        // Direct child nodes are left to the recursion, where their own keys are checked; copying
        // them here would carry protected ones along.
        for (XmlNode part = child.first_child(); part; part = part.next_sibling())
            if (part.type() != pugi::node_element || std::string(part.name()) != "node") copy.append_copy(part);
        CopyAllowedNodes(child, copy, key);
    }
}

}  // namespace

std::string CleanFetchedDefinition(const std::string& body) {
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size();) {
        if (body.compare(i, 3, "<br") == 0) {
            const size_t close = body.find('>', i);
            if (close == std::string::npos) break;
            i = close + 1;
            continue;
        }
        // Decoded characters are not scanned again: "&lt;br>" comes out as a literal "<br>", and
        // "&amp;lt;" stays as it is.
        if (body[i] == '&') {
            bool decoded = false;
            for (const Entity& e : kEntities) {
                const size_t n = std::char_traits<char>::length(e.name);
                // When the text ends in '&', i + 1 equals the size; compare accepts that position
                // and simply finds no match.
                if (body.compare(i + 1, n, e.name) == 0) {
                    out += e.decoded;
                    i += 1 + n;
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        out += body[i++];
    }
    return out;
}

bool FindDefinitionXml(const std::string& text, size_t& start, size_t& length) {
    for (size_t at = text.find("<?xml"); at != std::string::npos; at = text.find("<?xml", at + 1)) {
        const size_t open = text.find("<dropbox>", at);
        const size_t close = text.find("</dropbox>", at);
        if (open == std::string::npos || close == std::string::npos) continue;
        start = at;
        // With the declaration at 10 and the closing tag at 50, the length is 50 + 10 - 10 = 50,
        // which cuts off the rest of the page.
        length = at > kPageOffsetLimit ? close + std::char_traits<char>::length("</dropbox>") - at : text.size() - at;
        return true;
    }
    return false;
}

// "bg.png" in the definition "/a/box.xml" becomes "/a/bg.png"; a definition without a separator
// leaves the value unchanged.
std::string DefinitionRelativeName(const std::string& definition, const std::string& value) {
    if (value.find("://") != std::string::npos) return value;
    const char separator = definition.find('\\') != std::string::npos ? '\\' : '/';
    const size_t last = definition.rfind(separator);
    if (last == std::string::npos) return value;
    return definition.substr(0, last + 1) + value;
}

std::string PresetValuesText(XmlNode element) {
    if (!element) return "";
    pugi::xml_document values;
    XmlNode root = values.append_child("values");
    CopyAllowedNodes(element, root, "");
    // The filter may have removed everything; callers then get an empty string, not a document
    // with a bare root.
    if (!root.first_child()) return "";
    std::ostringstream text;
    values.save(text, "", pugi::format_raw);
    return text.str();
}

// With 2 menus, index 2 is menu 2 and index 3 is catalog 1; 0 or a negative index means the box
// itself.
DropBoxChoice ChoiceOfIndex(int index, int menus) {
    if (index <= 0) return {};
    if (index <= menus) return {DropBoxChoice::Menu, index};
    return {DropBoxChoice::Catalog, index - menus};
}

// A 320x240 picture with a bar of 10, 4 columns and 640x480 frames gives 80x60 tiles in 230 / 60 =
// 3 rows. One minute at 25 frames per second is 1500 frames, shared by 11 tiles: interval 136.
MosaicLayout ComputeMosaic(int pictureWidth, int pictureHeight, int barHeight, int columns, int frameWidth,
                           int frameHeight, int64_t durationMs, double frameRate) {
    MosaicLayout layout;
    if (columns <= 0 || frameWidth <= 0 || frameHeight <= 0) return layout;
    layout.columns = columns;
    layout.tileWidth = pictureWidth / columns;
    layout.tileHeight = static_cast<int>(static_cast<int64_t>(layout.tileWidth) * frameHeight / frameWidth);
    if (layout.tileHeight <= 0) return layout;
    layout.rows = (pictureHeight - barHeight) / layout.tileHeight;
    // One tile shows the first frame; the others share the rest of the task.
    const int others = layout.rows * columns - 1;
    // The early returns leave interval at 0, so usable() is false; this includes a mosaic with
    // room for a single tile.
    if (others <= 0) return layout;
    layout.interval = static_cast<int>(static_cast<double>(durationMs) * frameRate * 0.001 / others);
    if (layout.interval < 1) layout.interval = 1;
    return layout;
}

// Needs a layout with columns above 0. In a 240 high picture with a bar of 10 and four 80x60
// columns, thumbnail 5 lands at x 80, y 240 - 120 - 10 = 110.
void MosaicTilePosition(const MosaicLayout& layout, int pictureHeight, int barHeight, int count, int& x, int& y) {
    x = layout.tileWidth * (count % layout.columns);
    y = pictureHeight - (count / layout.columns + 1) * layout.tileHeight - barHeight;
}
