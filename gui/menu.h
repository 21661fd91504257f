// Menus: a model the program edits (texts, checks, greyed items) and the
// toolkit menus made from it when a menu is shown or set as a menu bar.
#pragma once

#include "gui/resources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wxMenu;
class wxMenuBar;

struct Menu;

struct MenuItem {
    std::string text;  // empty for a separator
    int32_t id = 0;
    uint16_t flags = 0;  // MenuChecked, MenuGrayed, MenuSeparator
    std::unique_ptr<Menu> sub;
};

struct Menu {
    std::vector<MenuItem> items;

    // The sub-menu of the item at that position, or null.
    Menu* GetSubMenu(size_t position) const;
};

// The menu resource of that id, or null when the module has none.
std::unique_ptr<Menu> LoadMenuResource(const CResourceModule* module, int32_t id);
// Replaces each item's text before the first tab by its translation (the text
// is the key as it stands), with a mnemonic on the first letter not yet taken
// at that level; sub-menus are translated with letters of their own.
void TranslateMenu(Menu* menu);
// The sub-menu of the first item whose text equals name; the walk stops at the
// first item without text; null when nothing matched.
Menu* FindSubMenu(Menu* menu, const char* name);

// The toolkit takes item ids below 0x7fff only: commands from 40000 up are
// shown as the command less 30000 (commands below 10000 as they are), and
// turned back when chosen.
int ToolkitMenuId(int command);
int CommandOfToolkitMenuId(int toolkitId);

// Toolkit menus with the model's ids, texts, checks and greyed items.
wxMenu* BuildToolkitMenu(const Menu& menu);
wxMenuBar* BuildToolkitMenuBar(const Menu& menu);
