// Value files: prefs.xml, presets and the program's default files overwrite values.
#include "core/host/damaged_files.h"
#include "core/prefs/pref_ranges.h"
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Takes the first text or CDATA directly inside the element and ignores text in nested elements;
// null means there is none.
const char* OwnText(XmlNode element) {
    for (XmlNode t = element.first_child(); t; t = t.next_sibling())
        if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) return t.value();
    return nullptr;
}

bool HasChildElements(XmlNode element) {
    for (XmlNode c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

}  // namespace

// A leading '~' marks a change to the present value instead of a new one: "~+5" on an int of 10
// gives 15, if its range allows it.
void Prefs::ApplyText(PrefNode* node, const char* text) {
    // Texts in value files are UTF-8, which is also the system code page here.
    if (text[0] == '~') ApplyRelativeValue(node, text + 1);
    else SetNodeFromText(node, text);
}

// The first character is the operator and the rest its operand. An operator that does not suit the
// node's type, or is unknown, leaves the value as it is.
void Prefs::ApplyRelativeValue(PrefNode* node, const char* text) {
    if (!node || !text || !*text) return;
    const char* rest = text + 1;
    bool isInt = node->type == PrefType::Int || node->type == PrefType::Enum;
    // An operand beyond 32 bits cannot wrap, and the sum of two 32-bit values fits the 64 bits.
    int64_t operand = std::clamp<int64_t>(ParseLeadingInt64Saturated(rest), INT32_MIN, INT32_MAX);
    switch (text[0]) {
        case '*':
            if (node->type == PrefType::Int) {
                // The fraction is cut off: 7 times 0.5 is stored as 3. The bounds of 1e18 keep the
                // conversion to 64 bits defined before StoreRangedInt applies the real range, and
                // a NaN product leaves the node alone.
                double product = static_cast<double>(static_cast<int32_t>(LoadInt(node))) * ParseLeadingDouble(rest);
                if (!std::isnan(product)) StoreRangedInt(node, static_cast<int64_t>(std::clamp(product, -1e18, 1e18)));
            } else if (node->type == PrefType::Float) {
                StoreRangedFloat(node, LoadFloat(node) * ParseLeadingDouble(rest));
            }
            break;
        case '+':
            if (isInt)
                StoreRangedInt(node, LoadInt(node) + operand);
            else if (node->type == PrefType::Float)
                StoreRangedFloat(node, LoadFloat(node) + ParseLeadingDouble(rest));
            else if (node->type == PrefType::String) {
                // For a string, plus means append: "~+ -b" on "-a" gives "-a -b". A null old text
                // counts as empty.
                const char* old = LoadText(node);
                SetNodeText(node, (std::string(old ? old : "") + rest).c_str());
            }
            break;
        case '-':
            if (isInt)
                StoreRangedInt(node, LoadInt(node) - operand);
            else if (node->type == PrefType::Float)
                StoreRangedFloat(node, LoadFloat(node) - ParseLeadingDouble(rest));
            break;
        default:
            break;
    }
}

// Walks the file's elements and looks up each one's dotted key in the tree. An element without a
// node is skipped with all its children. A null key stands for the starting element, whose
// children get keys without a prefix.
void Prefs::ApplyValues(CXML& document, const char* key, const XmlDamage* damage) {
    PrefNode* node = Lookup(key);
    if (!node) return;
    XmlNode element = document.getCurrent();
    bool cutOff = damage && damage->IsCutOff(element);
    // A value cut off may be cut short: the node keeps the value it has.
    if (node->IsLeaf() && cutOff) return;
    // The attribute wins over text inside the element. Present but empty, it yields "" and not
    // null, so the node is set to an empty value and not reverted.
    const char* text = element.attribute("value") ? element.attribute("value").value() : OwnText(element);
    // Only a group can still be cut off here: its own text is dropped, but its children are
    // visited, as those before the cut are complete.
    if (text && !cutOff) ApplyText(node, text);
    if (node->IsLeaf()) {
        if (!HasChildElements(element)) {
            if (!text) RevertNode(node);
            return;
        }
        // Values are applied in file order, each on top of the one before: 10 followed by "~+5"
        // ends at 15. An empty last one returns the node to its default, whatever came earlier.
        const char* last = text;
        for (XmlNode v = element.child("value"); v; v = v.next_sibling("value")) {
            last = OwnText(v);
            if (last) ApplyText(node, last);
        }
        if (!last) RevertNode(node);
        return;
    }
    for (XmlNode child = element.child("node"); child; child = child.next_sibling("node")) {
        std::string childKey = key ? std::string(key) + "." + child.attribute("key").value()
                                   : std::string(child.attribute("key").value());
        document.setCurrent(child);
        ApplyValues(document, childKey.c_str(), damage);
    }
    // The recursion moved the document's current element, so it is put back for the caller.
    document.setCurrent(element);
}

// Reading and parsing happen before the lock is taken, so other threads wait only while values are
// applied. A damaged file that still opens is applied as far as possible, yet the result is -1;
// the other failures change no value. With a start path, keys count from that element.
int Prefs::LoadValues(const char* path, const char* startPath) {
    std::string file = path ? std::string(path) : definitionPath_;
    if (file.empty()) return -1;
    CXML document;
    XmlDamage damage;
    int opened = document.Open(file.c_str(), &damage);
    // This comes before the check of the open result because a damaged file may also fail to open.
    if (damage.damaged) KeepDamagedFile(file.c_str());
    if (opened != 0) return -1;
    if (startPath && !document.goToKey(startPath)) return -1;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ApplyValues(document, nullptr, &damage);
    return damage.damaged ? -1 : 0;
}

int Prefs::LoadValuesFromMemory(const char* text, size_t length, const char* startPath) {
    CXML document;
    if (document.Read(text, length, "prefs.xml", "UTF-8") != 0) return -1;
    if (startPath && !document.goToKey(startPath)) return -1;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ApplyValues(document, nullptr);
    return 0;
}

int LoadPrefs(const char* textOrPath, size_t length, const char* startPath) {
    if (!textOrPath) return -1;
    const char* s = textOrPath;
    // A path is known by a drive such as "C:\", a leading slash, or a slash as second character,
    // as in "./a.xml". A bare file name has none of these and is read as XML text. The length is
    // used only for text.
    bool isPath = (s[0] && s[1] == ':' && s[2] == '\\') || s[0] == '/' || (s[0] && s[1] == '/');
    if (isPath) return ThePrefs().LoadValues(s, startPath);
    return ThePrefs().LoadValuesFromMemory(s, length, startPath);
}
