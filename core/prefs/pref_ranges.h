// Definition ranges: an int or float node holds only values inside the range its
// definition gives (min and max both 0: none; max 0: no upper bound, as the
// option pages read it) and inside what its value type holds. A value outside is
// stored at the nearer bound (a float that is no number: the default), with a log line.
#pragma once

#include "core/prefs/prefs.h"

#include <cstdint>

// Stores an integer in an int, enum or bool node (only int nodes have ranges);
// false when the value had to be changed.
bool StoreRangedInt(PrefNode* node, int64_t value);
// Stores a number in a float node; false when the value had to be changed.
bool StoreRangedFloat(PrefNode* node, double value);
