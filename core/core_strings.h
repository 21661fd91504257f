// The core's string table: section "kzcore" of lang.xml, empty until the engine loads it.
#pragma once

#include "kzcommon/string_table.h"

CStringTable& CoreStrings();
