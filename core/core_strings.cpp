/*
 * Builds the one shared table on the first call, so it exists whenever other code first asks for
 * it.
 */
#include "core/core_strings.h"

CStringTable& CoreStrings() {
    static CStringTable table;
    return table;
}
