// The GUI's string table: section "kzgui" of lang.xml. Dialog captions and
// control texts that begin with '_' and menu item texts are its keys.
#pragma once

#include "kzcommon/string_table.h"

CStringTable& GuiStrings();
// The text of a key; "" when the key is missing.
inline const char* GuiText(const char* key) { return GuiStrings().GetString(key); }
// The device plug-ins' texts: section "plugins" of lang.xml.
CStringTable& PluginStrings();
