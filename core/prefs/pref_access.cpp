/*
 * Forwards preference calls to the one tree that ThePrefs returns, so callers need no Prefs
 * object. Setting a default and querying a node's details take more work, as both look up the node
 * itself and reject a null or unknown key.
 */
#include "core/prefs/pref_access.h"

#include "core/prefs/pref_values.h"

#include <cstring>

int GetPrefInt(const char* key) { return ThePrefs().GetInt(key); }
const char* GetPrefString(const char* key) { return ThePrefs().GetString(key); }
const char* GetPrefEnumText(const char* key, int index) { return ThePrefs().GetEnumText(key, index); }
float GetPrefFloat(const char* key) { return ThePrefs().GetFloat(key); }
PrefValue GetPrefValue(const char* key) { return ThePrefs().GetValue(key); }
bool SetPrefFromText(const char* key, const char* text) { return ThePrefs().SetFromText(key, text); }
void SetPrefFloat(const char* key, float value) { ThePrefs().SetFloat(key, value); }
void SetPrefInt(const char* key, int value) { ThePrefs().SetInt(key, value); }
void SetPrefString(const char* key, const char* text) { ThePrefs().SetString(key, text); }
void RevertPref(const char* key) { ThePrefs().Revert(key); }

bool SetPrefDefault(const char* key, const char* text) {
    Prefs& prefs = ThePrefs();
    PrefNode* node = key ? prefs.Lookup(key) : nullptr;
    if (!node || !text) return false;
    // Parse the text on a scratch node of the same type to get the value word.
    PrefNode scratch;
    // Only the type and items are taken over, so the real node's range and current value play no
    // part in parsing.
    scratch.type = node->type;
    scratch.items = node->items;
    prefs.SetNodeFromText(&scratch, text);
    PrefValue word = 0;
    // For a float or a text the word is an address inside scratch, valid only until this function
    // returns.
    if (IsIntType(node->type)) word = static_cast<PrefValue>(LoadInt(&scratch));
    else if (node->type == PrefType::Float) word = reinterpret_cast<PrefValue>(&scratch.floatValue);
    else if (IsTextType(node->type)) word = reinterpret_cast<PrefValue>(LoadText(&scratch));
    // A type that is none of the three kinds passes the word 0.
    prefs.SetNodeDefault(node, word, true);
    return true;
}

// Texts are handed out as pointers into the node, not as copies, so they must not be used after
// the definitions are loaded again. On -1 nothing is written to out.
int GetPrefInfo(const char* key, int what, void* out) {
    const PrefNode* node = key ? ThePrefs().Lookup(key) : nullptr;
    if (!node || node->type == PrefType::None || !out) return -1;
    switch (what) {
        case PrefInfoKey:
            *static_cast<const char**>(out) = node->key.c_str();
            return 0;
        case PrefInfoType:
            *static_cast<int32_t*>(out) = static_cast<int32_t>(node->type);
            return 0;
        case PrefInfoRange: {
            auto* range = static_cast<int32_t*>(out);
            if (node->type == PrefType::Enum) {
                // Four items give the range 0 to 3. An enum without items leaves out untouched but
                // still returns 0, so the caller should fill the range beforehand.
                if (!node->items.empty()) {
                    range[0] = 0;
                    range[1] = static_cast<int32_t>(node->items.size()) - 1;
                }
            } else {
                range[0] = node->min;
                range[1] = node->max;
            }
            return 0;
        }
        case PrefInfoLabel:
            *static_cast<const char**>(out) = node->label.c_str();
            return 0;
        case PrefInfoDescription:
            *static_cast<const char**>(out) = node->description.c_str();
            return 0;
        default:
            return -1;
    }
}
