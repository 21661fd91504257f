/*
 * Holds two separate string tables, each built on first use.
 */
#include "gui/gui_strings.h"

CStringTable& GuiStrings() {
    static CStringTable table;
    return table;
}

CStringTable& PluginStrings() {
    static CStringTable table;
    return table;
}
