// The menu items made from lists at run time: the six device-category
// submenus of the extension list (commands 40600 + n) and the popup of the
// feed's setup wizards (commands 60000 + n), and the entries those commands
// name. GUI thread.
#pragma once

#include "gui/rss_feed.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ExtensionEntry;
struct Menu;

constexpr int32_t kFirstExtensionCommand = 40600;
constexpr int32_t kFirstWizardCommand = 60000;

// Empties each of the extensions menu's six submenus (phone, pmp, game, home,
// pda, other, by position) and gives it an item for every entry of exactly
// its category; the entries are numbered over the whole list, so each
// command names one entry.
void FillExtensionMenus(Menu* extensions, const ExtensionEntry* head);
// The n-th entry of the list, counting every entry; null past its end.
const ExtensionEntry* NthExtension(const ExtensionEntry* head, int32_t n);
// A menu whose sub-menu 0 has one item per wizard: its name, greyed without a
// link, a separator without a name.
std::unique_ptr<Menu> BuildWizardMenu(const std::vector<FeedWizard>& wizards);
