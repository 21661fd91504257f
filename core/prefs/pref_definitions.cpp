// The definition file: every key with its type, label, range, items and default.
#include "core/host/logger.h"
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"

#include <cstring>

namespace {

// The match is exact, including case. None stands for an unknown name, which Node then rejects.
PrefType TypeFromName(const char* name) {
    for (int t = 1; t <= 9; ++t)
        if (std::strcmp(name, PrefTypeName(static_cast<PrefType>(t))) == 0) return static_cast<PrefType>(t);
    return PrefType::None;
}

// Comments and child elements are skipped, and text after the first piece is not joined to it. The
// pointer belongs to the document, so callers copy what they keep.
const char* ElementText(XmlNode element) {
    for (XmlNode t = element.first_child(); t; t = t.next_sibling())
        if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) return t.value();
    return nullptr;
}

// Empty parts are kept, because an item's position is its value: "a||c" gives "a", "" and "c",
// with "c" at index 2.
void SplitItems(const char* text, std::vector<std::string>& items) {
    const char* p = text;
    while (true) {
        const char* bar = std::strchr(p, '|');
        items.emplace_back(p, bar ? bar : p + std::strlen(p));
        if (!bar) break;
        p = bar + 1;
    }
}

}  // namespace

// Parses the "node" children of a level into parent; a child that is not a
// "node" (other than a leading "desc") or has no valid type ends the level.
struct DefinitionParser {
    Prefs& prefs;
    Logger logger{"prefs"};

    void Level(XmlNode element, PrefNode& parent) {
        bool first = true;
        for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            bool leading = first;
            // The first element uses up the chance for a "desc", whatever it is. Comments and text
            // before it do not count.
            first = false;
            if (leading && std::strcmp(child.name(), "desc") == 0) {
                const char* d = ElementText(child);
                parent.description = d ? d : "";
                continue;
            }
            if (std::strcmp(child.name(), "node") != 0) return;
            auto node = std::make_unique<PrefNode>();
            // The rejected node is dropped with its children, while siblings read earlier stay.
            // Only this level ends: the parent node is still valid, so parsing goes on with the
            // parent's next sibling.
            if (!Node(child, *node)) {
                logger.Write(("Invalid preference type ends the level at \"" +
                              std::string(child.attribute("key").value()) + "\"").c_str());
                return;
            }
            parent.children.push_back(std::move(node));
        }
    }

    bool Node(XmlNode element, PrefNode& node) {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            std::string_view name = a.name();
            if (name == "type") node.type = TypeFromName(a.value());
            else if (name == "key") node.key = a.value();
            else if (name == "text") node.label = a.value();
            else if (name == "min") node.min = static_cast<int16_t>(ParseLeadingInt(a.value(), 0));
            else if (name == "max") node.max = ParseLeadingInt(a.value(), 0);
        }
        // Checked after the loop, so the attributes may come in any order.
        if (node.type == PrefType::None) return false;
        if (node.type == PrefType::Node || node.type == PrefType::Root) {
            Level(element, node);
            return true;
        }
        // The attribute's presence decides, not its number: max="0" stays 0, while a text without
        // "max" gets 260.
        if (IsTextType(node.type) && !element.attribute("max")) node.max = 260;
        Leaf(element, node);
        return true;
    }

    // The children are collected first and the value is applied after the loop, so all of an
    // enum's items are known by then, even if "value" comes before them.
    void Leaf(XmlNode element, PrefNode& node) {
        const char* valueText = nullptr;
        int textEnums = 0;
        bool selected = false;
        int selectedIndex = 0;
        for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view name = child.name();
            const char* text = ElementText(child);
            if (name == "enum") {
                if (child.attribute("sel")) {
                    selected = true;
                    // The index counts the earlier "enum" elements that have text, not the items
                    // split from them. With one item in each, "sel" on the third gives 2.
                    selectedIndex = textEnums;
                }
                if (text) {
                    SplitItems(text, node.items);
                    ++textEnums;
                }
            } else if (name == "value") {
                // An empty element still sets an empty value, whereas a missing one leaves
                // valueText null and the node's defaults alone.
                valueText = text ? text : "";
            } else if (name == "desc") {
                node.description = text ? text : "";
            } else if (name == "flag") {
                // Only the attribute's presence counts. One element sets one flag, with "nosave"
                // first, so a key that needs both takes two "flag" elements.
                if (child.attribute("nosave")) node.flags |= PrefNoSave;
                else if (child.attribute("norevert")) node.flags |= PrefNoRevert;
            }
        }
        if (selected) {
            node.intValue = selectedIndex;
            node.intDefault = selectedIndex;
        }
        if (valueText) {
            // This runs after the "sel" choice, so an explicit value wins over it.
            prefs.SetNodeFromText(&node, valueText);
            if (IsIntType(node.type)) {
                // The default is read back from the node, so it equals the value as it was parsed
                // and stored, not the raw text.
                node.intDefault = LoadInt(&node);
            } else if (node.type == PrefType::Float) {
                node.floatDefault = LoadFloat(&node);
                node.hasFloatDefault = true;
            } else if (IsTextType(node.type)) {
                node.textDefault = LoadText(&node);
            }
        }
    }
};

// The lock covers everything from clearing the old tree to rebuilding the index, so a thread that
// takes it never meets a half-built tree. Nodes of the earlier tree are destroyed here, and
// pointers to them with it. The result is 0 even when a level ended early, so a bad definition
// does not fail the load.
int Prefs::ParseDefinitions(CXML& document, const char* rootName) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    root_.type = PrefType::LoadedRoot;
    root_.key = rootName ? rootName : "";
    root_.children.clear();
    DefinitionParser parser{*this};
    parser.Level(document.goRoot(), root_);
    BuildIndex();
    return 0;
}

int Prefs::LoadDefinitions(const char* path, const char* rootName) {
    CXML document;
    // A document that cannot be opened leaves the present tree and path as they were.
    if (document.Open(path) != 0) return -1;
    definitionPath_ = path;
    return ParseDefinitions(document, rootName);
}

// Definitions from memory have no file, so definitionPath_ is not touched. As with a file, the old
// tree is replaced only after the text was read successfully.
int Prefs::LoadDefinitionsFromMemory(const char* text, size_t length, const char* rootName) {
    CXML document;
    if (document.Read(text, length, "definitions") != 0) return -1;
    return ParseDefinitions(document, rootName);
}
