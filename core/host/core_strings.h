// The core's string table: section "kzcore" of lang.xml, empty until the engine loads it.
#pragma once

#include "kzcommon/string_table.h"

CStringTable& CoreStrings();

// Sends an InfoMessage with the texts of a message key and of a caption key (or none).
void PopupLocalizedMessage(const char* key, const char* captionKey);
