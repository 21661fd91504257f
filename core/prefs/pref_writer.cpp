// Writing the tree as XML: the saved values file and the dump documents.
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"

#include <cstring>

namespace {

// Text is taken from the node itself, because a long one would not fit the 4096-byte buffer. A
// null text comes back as "", so callers cannot tell the two apart from this result.
std::string ValueOf(const PrefNode* node) {
    char buffer[4096];
    size_t n = Prefs::FormatValue(node, buffer, sizeof buffer);
    if (IsTextType(node->type)) {
        const char* t = LoadText(node);
        return t ? t : "";
    }
    return std::string(buffer, n);
}

// Without DumpEveryLeaf, only changed leaves that may be saved pass. A saved file therefore holds
// differences alone, and a setting left at its default follows a later change in the definitions.
bool Wanted(const PrefNode* node, unsigned mask) {
    if (mask & DumpEveryLeaf) return true;
    return !(node->flags & PrefNoSave) && !Prefs::IsNodeDefault(node);
}

// One flat "node" element holding a value; a cleared text is written as an empty
// "value" attribute, since an empty element would bring the default back.
void WriteFlat(CXML& out, const PrefNode* node, const std::string& key) {
    std::string value = ValueOf(node);
    if (value.empty()) {
        // An empty text that is also the default needs no element, even when every leaf is asked
        // for.
        if (!IsTextType(node->type) || Prefs::IsNodeDefault(node)) return;
        out.addChild("node");
        out.addAttribute("key", key.c_str());
        out.addAttribute("value", "");
        out.goParent();
        return;
    }
    XmlNode element = out.addChild("node", value.c_str());
    element.prepend_attribute("key") = key.c_str();
}

}  // namespace

// Writes one of two shapes. The brief one is a flat list of leaves under dotted keys, with no
// elements for groups; the full one nests an element for each node under its own short key. The
// loaded root gets no element in either, so its children go straight into the document's current
// element.
void Prefs::WriteNodeXml(CXML& out, const PrefNode* node, unsigned mask, int depth, const std::string& prefix,
                         bool brief) const {
    // Depth counts the levels left. A start of -1 moves away from 0 with each level and so means
    // no limit.
    if (depth == 0) return;
    bool isRoot = node->type == PrefType::LoadedRoot;
    // A child "b" of "a" gets "a.b"; the root adds nothing, so top-level keys have no leading dot.
    std::string key = isRoot ? std::string() : (prefix.empty() ? node->key : prefix + "." + node->key);
    if (brief) {
        if (node->IsLeaf()) {
            if (Wanted(node, mask)) WriteFlat(out, node, key);
            return;
        }
        for (const auto& child : node->children) WriteNodeXml(out, child.get(), mask, depth - 1, key, true);
        return;
    }
    // Only leaves are filtered: in the full shape a group is written even if nothing below it
    // passes.
    if (node->IsLeaf() && !Wanted(node, mask)) return;
    if (!isRoot) {
        // The new element becomes the current one and takes the attributes and children that
        // follow, until the goParent at the end. A return added between the two would leave later
        // siblings nested too deep.
        out.addChild("node");
        out.addAttribute("key", node->key.c_str());
        if (mask & DumpType) out.addAttribute("type", PrefTypeName(node->type));
        if (mask & DumpText) out.addAttribute("text", node->label.c_str());
        if ((mask & DumpDesc) && !node->description.empty()) out.addChild("desc", node->description.c_str());
        // A bound of 0 is left out, so a range of 0 to 10 shows only its max.
        if ((mask & DumpRange) && node->min) out.addAttribute("min", FormatInt(node->min).c_str());
        if ((mask & DumpRange) && node->max) out.addAttribute("max", FormatInt(node->max).c_str());
        // One leading tab or space is dropped from an item. An empty item is fine, since its first
        // character reads as the terminator.
        if (mask & DumpEnums)
            for (const std::string& item : node->items)
                out.addChild("enum", (item[0] == '\t' || item[0] == ' ') ? item.c_str() + 1 : item.c_str());
        if (mask & DumpValue && node->IsLeaf()) {
            std::string value = ValueOf(node);
            if (!value.empty()) out.addChild("value", value.c_str());
        }
    }
    for (const auto& child : node->children) WriteNodeXml(out, child.get(), mask, depth - 1, "", false);
    if (!isRoot) out.goParent();
}

// A mask of 0 writes only changed leaves that may be saved, at any depth. The lock ends with the
// block, so threads are not held up while the file is written.
int Prefs::Save(const char* path) {
    CXML out;
    out.New("1.0", root_.key.empty() ? "VelquarionPrefs" : root_.key.c_str());
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteNodeXml(out, &root_, 0, -1, "", true);
    }
    return out.Save(path, "UTF-8");
}

size_t Prefs::DumpXml(std::string& out, const char* key, bool brief, const char* stylesheet, int depth,
                      unsigned mask) {
    CXML doc;
    doc.New("1.0", root_.key.empty() ? "VelquarionPrefs" : root_.key.c_str(), stylesheet);
    const PrefNode* start = &root_;
    if (key && *key) {
        // Each ancestor becomes an element of its own, down to the dumped node.
        std::string path;
        const char* p = key;
        // Stays null unless the whole key is found. For "a.b.c" with no such "c", the document
        // holds the elements for "a" and "b" and nothing more.
        start = nullptr;
        while (*p) {
            const char* end = p + std::strcspn(p, "./");
            std::string part(p, end);
            std::string next = path.empty() ? part : path + "." + part;
            const PrefNode* node = Lookup(next.c_str());
            if (!node) break;
            if (!*end) {
                start = node;
                break;
            }
            doc.addChild("node");
            doc.addAttribute("type", PrefTypeName(node->type));
            doc.addAttribute("text", node->label.c_str());
            doc.addAttribute("key", node->key.c_str());
            path = next;
            p = end + 1;
        }
    }
    if (start) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The dumped node is itself the first level: a depth of 1 gives only that node in the full
        // shape, and in the brief shape a group needs 2 to show its direct leaves.
        int levels = depth > 0 ? depth : -1;
        // The leaf's short key is enough, as its ancestors already stand around it as elements.
        if (brief && start->IsLeaf()) {
            if (Wanted(start, mask)) WriteFlat(doc, start, start->key);
        } else if (brief) {
            for (const auto& child : start->children) WriteNodeXml(doc, child.get(), mask, levels - 1, "", true);
        } else {
            WriteNodeXml(doc, start, mask, levels, "", false);
        }
    }
    const char* text = nullptr;
    size_t length = doc.Dump(&text, "UTF-8");
    out.assign(text ? text : "", length);
    return length;
}
