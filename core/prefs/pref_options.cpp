// Command-line options built from preference values.
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <cstring>

namespace {

// Alternative number n of a '|'-separated list, or nothing when there are fewer.
bool Alternative(const char* list, int64_t n, std::string& out) {
    // A number past the last alternative gives false, while an empty alternative gives true with
    // an empty text. With "a||c", 1 gives "" and 3 gives false; AppendOption writes nothing in
    // either case.
    if (n < 0) return false;
    const char* p = list;
    for (int64_t i = 0; i < n; ++i) {
        p = std::strchr(p, '|');
        if (!p) return false;
        ++p;
    }
    const char* end = std::strchr(p, '|');
    out.assign(p, end ? end : p + std::strlen(p));
    return true;
}

// The separator goes in front of each option that is written, so the result begins with one
// whenever its first entry does, and skipped numbers and texts leave no gap.
void AppendOption(std::string& out, const char* separator, const PrefNode* node, const char* option) {
    bool alternatives = std::strchr(option, '|') != nullptr;
    std::string choice;
    switch (node->type) {
        case PrefType::Int:
        case PrefType::Enum: {
            int64_t v = LoadInt(node);
            if (alternatives) {
                if (Alternative(option, v, choice) && !choice.empty()) out += separator + choice;
            } else if (node->type == PrefType::Enum || v != 0 || node->intDefault != 0) {
                // An enum is written even at 0, but an int of 0 is left out when its default is 0
                // as well. With a default of 3, a chosen 0 has to reach the tool and is written.
                out += separator;
                out += option;
                out += FormatInt(v);
            }
            break;
        }
        case PrefType::Bool: {
            bool on = LoadInt(node) != 0;
            if (alternatives) {
                const char* bar = std::strchr(option, '|');
                // The text before the bar stands for off and the text after it for on, the same
                // order as indexes 0 and 1 of an integer's list.
                if (!on) out += separator + std::string(option, bar);
                else if (bar[1]) out += separator + std::string(bar + 1);
            } else if (on) {
                out += separator;
                out += option;
            }
            break;
        }
        case PrefType::Float: {
            float v = LoadFloat(node);
            // A float is compared with its default, so unlike an int it is left out when it equals
            // a default other than 0.
            if (v != (node->hasFloatDefault ? node->floatDefault : 0.0f)) {
                out += separator;
                out += option;
                out += FormatGeneral(v, 6);
            }
            break;
        }
        case PrefType::String:
        case PrefType::File:
        case PrefType::Dir: {
            const char* v = LoadText(node);
            if (!v || !*v) break;
            out += separator;
            out += option;
            // Quoted so the command-line splitter hands the tool exactly this text,
            // even when it holds quotes of its own.
            out += std::strpbrk(v, " \t\"") ? QuoteArgument(v) : std::string(v);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Options follow the order of the table, which must end with a row whose key is null. Rows whose
// key is undefined or names a group are passed over, and a null option text counts as empty, so a
// number or text is then written bare.
std::string Prefs::BuildOptions(const PrefOption* table, const char* separator) const {
    std::string out;
    if (!table) return out;
    for (const PrefOption* row = table; row->key; ++row) {
        const PrefNode* node = Lookup(row->key);
        if (node && node->IsLeaf()) AppendOption(out, separator ? separator : "", node, row->option ? row->option : "");
    }
    return out;
}

// The character becomes a terminated one-letter string; a zero character gives an empty separator,
// and the options run together.
std::string Prefs::BuildOptionsChar(const PrefOption* table, char separator) const {
    const char text[2] = {separator, '\0'};
    return BuildOptions(table, text);
}
