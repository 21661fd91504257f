#include "gui/gui_strings.h"

CStringTable& GuiStrings() {
    static CStringTable table;
    return table;
}
