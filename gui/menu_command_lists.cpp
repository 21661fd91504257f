/*
 * Builds menu items from lists, giving each a command id made of a fixed base plus its position in
 * the list. The id less the base leads back to the entry, so the list must keep its order between
 * building the menu and choosing from it.
 */
#include "gui/menu_command_lists.h"

#include "core/host/extension_entry.h"
#include "gui/menu.h"

namespace {

constexpr const char* kCategories[] = {"phone", "pmp", "game", "home", "pda", "other"};

}  // namespace

void FillExtensionMenus(Menu* extensions, const ExtensionEntry* head) {
    if (!extensions) return;
    for (size_t position = 0; position < std::size(kCategories); ++position) {
        Menu* category = extensions->GetSubMenu(position);
        if (!category) continue;
        category->items.clear();
        int32_t number = 0;
        // The number also advances over entries of other categories: if only the second entry is a
        // "pda" one, its command is 40601.
        for (const ExtensionEntry* entry = head; entry; entry = entry->next, ++number) {
            if (entry->category != kCategories[position]) continue;
            MenuItem item;
            item.text = entry->name;
            item.id = kFirstExtensionCommand + number;
            category->items.push_back(std::move(item));
        }
    }
}

const ExtensionEntry* NthExtension(const ExtensionEntry* head, int32_t n) {
    const ExtensionEntry* entry = head;
    for (; entry && n > 0; --n) entry = entry->next;
    // A negative n leaves the loop at once and gives null.
    return n == 0 ? entry : nullptr;
}

std::unique_ptr<Menu> BuildWizardMenu(const std::vector<FeedWizard>& wizards) {
    auto wizardItems = std::make_unique<Menu>();
    int32_t position = 0;
    for (const FeedWizard& wizard : wizards) {
        MenuItem item;
        if (wizard.name.empty()) {
            item.flags = MenuSeparator;
        } else {
            item.text = wizard.name;
            item.id = kFirstWizardCommand + position;
            if (wizard.link.empty()) item.flags = MenuGrayed;
        }
        wizardItems->items.push_back(std::move(item));
        // Separators use up a position too, so a wizard at index 2 gets 60002 even behind a
        // separator.
        ++position;
    }
    auto menu = std::make_unique<Menu>();
    MenuItem popup;
    popup.sub = std::move(wizardItems);
    menu->items.push_back(std::move(popup));
    return menu;
}
