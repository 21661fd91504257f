/*
 * Clamps numbers to what a preference node may hold before storing them. Both store functions
 * begin with the limits of the value type, narrow them by the node's own range, store the result
 * and compare it with what was given. A difference is logged and reported as false, but the node
 * has been written by then, so callers may ignore the result.
 */
#include "core/prefs/pref_ranges.h"

#include "core/host/logger.h"
#include "core/prefs/pref_values.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

bool HasRange(const PrefNode* node) { return node->min != 0 || node->max != 0; }

void LogReplaced(const PrefNode* node, const std::string& given, const std::string& low, const std::string& high,
                 const std::string& used) {
    Logger logger("prefs");
    const std::string& key = node->fullKey.empty() ? node->key : node->fullKey;
    logger.Log(key + ": " + given + " is outside " + low + " to " + high + "; " + used + " is used");
}

}  // namespace

bool StoreRangedInt(PrefNode* node, int64_t value) {
    // The field has 64 bits, but values are held to 32: 3000000000 is stored as 2147483647.
    int64_t low = std::numeric_limits<int32_t>::min();
    int64_t high = std::numeric_limits<int32_t>::max();
    if (node->type == PrefType::Int && HasRange(node)) {
        // With min 1 and max 0, a value of 0 becomes 1 and 500 stays. std::clamp needs low not
        // above high, so a non-zero max must not be below min.
        low = node->min;
        if (node->max) high = node->max;
    }
    int64_t stored = std::clamp(value, low, high);
    StoreInt(node, stored);
    if (stored == value) return true;
    LogReplaced(node, FormatInt(value), FormatInt(low), FormatInt(high), FormatInt(stored));
    return false;
}

bool StoreRangedFloat(PrefNode* node, double value) {
    double low = -FLT_MAX;
    double high = FLT_MAX;
    if (HasRange(node)) {
        low = node->min;
        if (node->max) high = node->max;
    }
    double fallback = node->hasFloatDefault ? node->floatDefault : 0.0;
    // NaN is tested first because clamp would hand it back unchanged. Clamping as a double keeps
    // 1e300 from overflowing in the conversion to float.
    double stored = std::isnan(value) ? fallback : std::clamp(value, low, high);
    StoreFloat(node, static_cast<float>(stored));
    if (stored == value) return true;
    LogReplaced(node, FormatDouble(value), FormatDouble(low), FormatDouble(high), FormatDouble(stored));
    return false;
}
