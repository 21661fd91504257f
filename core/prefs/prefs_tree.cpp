/*
 * Finds preference nodes through a hash index from dotted key to node, then loads or stores the
 * value by the node's type. Numbers are stored straight into the node; a text is first copied into
 * the text store and then its pointer is replaced, so readers holding the old pointer keep a valid
 * text. The index holds raw node pointers and views of the nodes' own key strings, so it must be
 * rebuilt after the children change. One mutex covers text and default changes, and the store has
 * a lock of its own.
 */
#include "core/prefs/prefs.h"

#include "core/host/logger.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_ranges.h"
#include "core/prefs/pref_values.h"
#include "kzcommon/value_utils.h"

#include <cstring>

namespace {

// Indexed by the numeric value of PrefType, so the order must follow the enum. LoadedRoot (10)
// lies past the end and gets "" from the bounds check in PrefTypeName.
const char* const kTypeNames[] = {"", "int", "enum", "bool", "float", "string", "file", "dir", "node", "root"};

void LogMismatch(const char* key, const char* caption) {
    Logger logger("prefs");
    logger.Write((std::string(caption) + ": " + (key ? key : "")).c_str());
}

// Atomic because a setter on one thread may call the hook while another installs a new one. It is
// never null: SetPrefMismatchHook puts the logger back for a null hook, so Mismatch calls it
// unchecked.
std::atomic<PrefMismatchHook> g_mismatch{LogMismatch};

// Skips blanks and one sign, then wants a digit: " -5x" passes, "+-5" and ".5" do not. What
// follows the first digit is not looked at.
bool StartsWithNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    return *p >= '0' && *p <= '9';
}

// Items are shown with one leading tab or blank dropped.
const char* ItemText(const std::string& item) {
    // The result points into the item's own buffer and lasts only while that item is unchanged.
    const char* p = item.c_str();
    return (*p == '\t' || *p == ' ') ? p + 1 : p;
}

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops when either text ends, so they are equal only if both ended together; "true"
    // does not match "trueish".
    return *a == *b;
}

// "true"/"enabled" and "false"/"disabled", else a decimal integer; parsed tells
// whether the text read as one of them.
int64_t BoolFromText(const char* text, bool& parsed) {
    parsed = true;
    if (EqualsNoCase(text, "true") || EqualsNoCase(text, "enabled")) return 1;
    if (EqualsNoCase(text, "false") || EqualsNoCase(text, "disabled")) return 0;
    // The value is parsed and returned even when parsed is false, so a caller can store it and
    // still report the failure.
    parsed = StartsWithNumber(text);
    return ParseLeadingInt(text, 0);
}

// firstItemPastEnd decides what an enum index outside the items shows. With three items and the
// value 7, GetValueString gives the first item and FormatValue an empty text.
std::string ValueText(const PrefNode* node, bool firstItemPastEnd) {
    switch (node->type) {
        case PrefType::Int:
            return FormatInt(LoadInt(node));
        case PrefType::Enum: {
            int64_t v = LoadInt(node);
            if (node->items.empty()) return std::string();
            if (v < 0 || v >= static_cast<int64_t>(node->items.size()))
                return firstItemPastEnd ? ItemText(node->items[0]) : std::string();
            return ItemText(node->items[static_cast<size_t>(v)]);
        }
        case PrefType::Bool:
            return LoadInt(node) ? "true" : "false";
        case PrefType::Float: {
            float f = LoadFloat(node);
            return f == 0.0f ? "0" : FormatFixed(f, 6);
        }
        case PrefType::String:
        case PrefType::File:
        case PrefType::Dir: {
            const char* t = LoadText(node);
            return t ? t : "";
        }
        default:
            return std::string();
    }
}

}  // namespace

const char* PrefTypeName(PrefType type) {
    auto i = static_cast<size_t>(type);
    return i < sizeof kTypeNames / sizeof kTypeNames[0] ? kTypeNames[i] : "";
}

void SetPrefMismatchHook(PrefMismatchHook hook) { g_mismatch = hook ? hook : LogMismatch; }

Prefs::Prefs() { root_.type = PrefType::None; }

Prefs::~Prefs() = default;

size_t Prefs::KeyHash::operator()(std::string_view key) const {
    // FNV-1a with '/' read as '.', so both key forms hash alike.
    uint64_t h = 1469598103934665603ull;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c == '/' ? '.' : c);
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

// Must fold '/' to '.' exactly as KeyHash does: "a/b" and "a.b" have to hash alike and also
// compare equal. Letter case still counts.
bool Prefs::KeyEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '/' ? '.' : a[i];
        char y = b[i] == '/' ? '.' : b[i];
        if (x != y) return false;
    }
    return true;
}

void Prefs::BuildIndex() {
    index_.clear();
    // Only nodes a component-wise lookup can reach: the first of equal keys at a level.
    struct Walk {
        static void Level(Prefs& prefs, PrefNode& parent) {
            for (auto& child : parent.children) {
                bool shadowed = false;
                for (auto& earlier : parent.children) {
                    // Only siblings before the child count, so among keys a, b, a the first a
                    // stays and the last one is shadowed, along with its whole subtree.
                    if (earlier.get() == child.get()) break;
                    if (earlier->key == child->key) shadowed = true;
                }
                if (shadowed) continue;
                // Children of a LoadedRoot start the dotted key themselves; below that,
                // "overall.generic" and "priority" give "overall.generic.priority".
                child->fullKey = parent.type == PrefType::LoadedRoot ? child->key : parent.fullKey + "." + child->key;
                // The index key is a view of fullKey, so that string must be final before this
                // call and stay unchanged while the entry exists.
                prefs.index_.emplace(child->fullKey, child.get());
                Level(prefs, *child);
            }
        }
    };
    Walk::Level(*this, root_);
}

PrefNode* Prefs::Lookup(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

PrefNode* Prefs::Lookup(const char* key) const {
    // The root is not in the index; a null key is the way to reach it here. The key-based reads
    // and setters below treat null as a missing key instead.
    if (!key) return const_cast<PrefNode*>(&root_);
    return Lookup(std::string_view(key));
}

// Zero can mean a missing key, an integer 0 or an unset text. For a float the result is the
// address of the live field, so it shows later changes too.
PrefValue Prefs::GetValue(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return 0;
    if (IsIntType(n->type)) return static_cast<PrefValue>(LoadInt(n));
    if (n->type == PrefType::Float) return reinterpret_cast<PrefValue>(&n->floatValue);
    if (IsTextType(n->type)) return reinterpret_cast<PrefValue>(LoadText(n));
    return 0;
}

int Prefs::GetInt(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    return n && IsIntType(n->type) ? static_cast<int>(LoadInt(n)) : 0;
}

bool Prefs::GetBool(const char* key) const { return GetValue(key) != 0; }

float Prefs::GetFloat(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    return n && n->type == PrefType::Float ? LoadFloat(n) : 0.0f;
}

const char* Prefs::GetString(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    const char* t = n && IsTextType(n->type) ? LoadText(n) : nullptr;
    return t ? t : "";
}

// A text that is set but empty still gives the leading character alone; an unset text or a missing
// key gives an empty string.
std::string Prefs::GetStringCopy(const char* key, char leading) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    const char* t = n && IsTextType(n->type) ? LoadText(n) : nullptr;
    if (!t) return std::string();
    return std::string(1, leading) + t;
}

const char* Prefs::GetEnumItem(const PrefNode* node, int index) {
    if (!node || node->items.empty()) return nullptr;
    // A negative index asks for the item of the current value.
    int64_t i = index < 0 ? LoadInt(node) : index;
    if (i < 0 || i >= static_cast<int64_t>(node->items.size())) return nullptr;
    return ItemText(node->items[static_cast<size_t>(i)]);
}

// An unknown key gives "", while a known node without such an item gives null, so callers must
// expect both.
const char* Prefs::GetEnumText(const char* key, int index) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return "";
    return GetEnumItem(n, index);
}

std::string Prefs::GetValueString(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    return n ? ValueText(n, true) : std::string();
}

size_t Prefs::FormatValue(const PrefNode* node, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!node) return 0;
    std::string text = ValueText(node, false);
    // One byte is kept for the terminator: with size 4, "false" becomes "fal" and the result is 3,
    // the length written and not the length needed.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

size_t Prefs::GetValueText(const char* key, char* buffer, size_t size) const {
    return FormatValue(key ? Lookup(key) : nullptr, buffer, size);
}

bool Prefs::IsNodeDefault(const PrefNode* node) {
    if (!node) return false;
    if (IsIntType(node->type)) return LoadInt(node) == node->intDefault;
    if (node->type == PrefType::Float)
        return LoadFloat(node) == (node->hasFloatDefault ? node->floatDefault : 0.0f);
    if (IsTextType(node->type)) {
        // A cleared text differs from a non-empty default, so clearing survives a save.
        const char* v = LoadText(node);
        // SetNodeDefault may replace this pointer on another thread, hence the atomic load. The
        // cast is there because atomic_ref needs a non-const object.
        const char* d = std::atomic_ref<const char*>(const_cast<PrefNode*>(node)->textDefault).load();
        return std::strcmp(v ? v : "", d ? d : "") == 0;
    }
    // Nodes that hold no value count as default.
    return true;
}

bool Prefs::IsDefault(const char* key) const {
    const PrefNode* n = key ? Lookup(key) : nullptr;
    return n && IsNodeDefault(n);
}

void Prefs::Mismatch(const char* key, const char* caption) const { g_mismatch.load()(key, caption); }

// An unknown key is ignored silently; only a node of the wrong type is reported. Enum and bool
// nodes are accepted as integers too.
void Prefs::SetInt(const char* key, int value) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return;
    if (!IsIntType(n->type)) return Mismatch(key, "Integer type expected");
    StoreInt(n, value);
}

void Prefs::SetBool(const char* key, bool value) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return;
    if (n->type != PrefType::Bool) return Mismatch(key, "Boolean type expected");
    StoreInt(n, value ? 1 : 0);
}

void Prefs::SetFloat(const char* key, float value) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return;
    if (n->type != PrefType::Float) return Mismatch(key, "Float type expected");
    StoreFloat(n, value);
}

void Prefs::SetString(const char* key, const char* text) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return;
    if (!IsTextType(n->type)) return Mismatch(key, "String type expected");
    SetNodeText(n, text);
}

const char* Prefs::StoreText(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    auto buffer = std::make_unique<char[]>(n + 1);
    std::memcpy(buffer.get(), text, n + 1);
    std::lock_guard<std::mutex> lock(storeMutex_);
    textStore_.push_back(std::move(buffer));
    // The deque moves or keeps only the owning pointers, so the characters stay at this address as
    // more texts are added.
    return textStore_.back().get();
}

void Prefs::SetNodeText(PrefNode* node, const char* text) {
    if (!node) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const char* old = LoadText(node);
    // Replaced texts stay in the store, so setting the same text again would grow it for nothing.
    // A null text passes this test and unsets the value.
    if (old && text && std::strcmp(old, text) == 0) return;
    StoreTextPointer(node, StoreText(text));
}

// The word is read by type: an integer cut to 32 bits, or the address of a float or text. A null
// float address stores 0.
void Prefs::SetNodeValue(PrefNode* node, PrefValue value) {
    if (!node) return;
    if (IsIntType(node->type)) StoreInt(node, static_cast<int32_t>(value));
    else if (node->type == PrefType::Float)
        StoreFloat(node, value ? *reinterpret_cast<const float*>(value) : 0.0f);
    else if (IsTextType(node->type)) SetNodeText(node, reinterpret_cast<const char*>(value));
}

void Prefs::SetNodeDefault(PrefNode* node, PrefValue value, bool apply) {
    if (!node) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Must be asked before the default changes. With value 5, default 5 and new default 7, apply
    // moves the value to 7; a value of 6 was set by someone and stays.
    bool wasDefault = IsNodeDefault(node);
    if (IsIntType(node->type)) {
        node->intDefault = static_cast<int32_t>(value);
    } else if (node->type == PrefType::Float) {
        node->floatDefault = value ? *reinterpret_cast<const float*>(value) : 0.0f;
        node->hasFloatDefault = true;
    } else if (IsTextType(node->type)) {
        std::atomic_ref<const char*>(node->textDefault).store(StoreText(reinterpret_cast<const char*>(value)));
    } else {
        return;
    }
    // For a text node this takes the mutex again through SetNodeText, which works because it is
    // recursive.
    if (apply && wasDefault) SetNodeValue(node, value);
}

bool Prefs::SetDefault(const char* key, PrefValue value, bool apply) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    if (!n) return false;
    SetNodeDefault(n, value, apply);
    return true;
}

void Prefs::Revert(const char* key) { RevertNode(key ? Lookup(key) : nullptr); }

// Reverts this node alone; a group node is left as it is and its children are not visited. A float
// without a default goes to 0.
void Prefs::RevertNode(PrefNode* n) {
    if (!n) return;
    if (IsIntType(n->type)) SetNodeValue(n, static_cast<PrefValue>(n->intDefault));
    else if (n->type == PrefType::Float) StoreFloat(n, n->hasFloatDefault ? n->floatDefault : 0.0f);
    else if (IsTextType(n->type)) SetNodeText(n, n->textDefault);
}

bool Prefs::SetNodeFromText(PrefNode* node, const char* text) {
    if (!node || !text || !node->IsLeaf()) return false;
    bool parsed = true;
    switch (node->type) {
        case PrefType::Enum: {
            if (!*text) {
                StoreInt(node, 0);
                return true;
            }
            // Item names are tried before numbers, so if the first item is "2", the text "2"
            // stores index 0.
            for (size_t i = 0; i < node->items.size(); ++i)
                if (EqualsNoCase(ItemText(node->items[i]), text)) {
                    StoreInt(node, static_cast<int64_t>(i));
                    return true;
                }
            if (*text >= '0' && *text <= '9') {
                StoreInt(node, ParseLeadingInt(text, 0));
                return true;
            }
            // Takes words such as "enabled" and also a signed number like "-1", since the test
            // above wants a digit first.
            StoreInt(node, BoolFromText(text, parsed));
            return parsed;
        }
        case PrefType::Bool:
            StoreInt(node, BoolFromText(text, parsed));
            return parsed;
        case PrefType::Int: {
            // A statement of its own because && in the return would skip the store for a text that
            // does not start with a number.
            bool inRange = StoreRangedInt(node, ParseLeadingInt64Saturated(text, 0));
            return StartsWithNumber(text) && inRange;
        }
        case PrefType::Float: {
            bool inRange = StoreRangedFloat(node, ParseLeadingDouble(text, 0.0));
            // StartsWithNumber wants a digit before the point, so ".5" is allowed for here.
            return (StartsWithNumber(text) || (text[0] == '.' && text[1] >= '0' && text[1] <= '9')) && inRange;
        }
        case PrefType::Dir: {
            std::string dir = text;
            // An empty folder stays empty instead of becoming a lone separator.
            if (!dir.empty()) {
                const char separator = PathSeparator(dir);
                if (dir.back() != separator) dir += separator;
            }
            SetNodeText(node, dir.c_str());
            return true;
        }
        default:  // string, file
            SetNodeText(node, text);
            return true;
    }
}

bool Prefs::SetFromText(const char* key, const char* text) {
    PrefNode* n = key ? Lookup(key) : nullptr;
    return n && SetNodeFromText(n, text);
}

// The index goes before the nodes its views point into, and the texts go last because nodes point
// at them. Node and text pointers from earlier reads do not survive this call.
void Prefs::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    index_.clear();
    root_.children.clear();
    root_.type = PrefType::None;
    root_.key.clear();
    definitionPath_.clear();
    std::lock_guard<std::mutex> storeLock(storeMutex_);
    textStore_.clear();
}

Prefs& ThePrefs() {
    static Prefs prefs;
    return prefs;
}
