/*
 * Turns flat menu templates into a tree of items, translates the texts in that tree and builds wx
 * menus from it. LoadMenuResource makes the tree, TranslateMenu edits it in place, and the
 * BuildToolkit functions copy it, sub-menus included. Because they copy, a later change to the
 * tree shows only in a menu built afterwards.
 */
#include "gui/menu.h"

#include "gui/gui_strings.h"

#include <wx/menu.h>

#include <cctype>
#include <cstring>

namespace {

// Menu item texts are read into 64-character buffers.
constexpr size_t kItemTextLimit = 63;

// Appends the items between begin and the end entry of their level; returns
// the index after that end entry.
size_t ReadItems(std::span<const MenuTemplateItem> items, size_t begin, Menu& into) {
    size_t i = begin;
    while (i < items.size()) {
        const MenuTemplateItem& t = items[i++];
        // The index has already passed the end entry, so the level above resumes behind it. For a
        // popup at 0, an item at 1 and an end at 2, the inner call returns 3.
        if (t.flags & MenuEnd) break;
        MenuItem& item = into.items.emplace_back();
        item.text = t.text ? t.text : "";
        item.id = t.id;
        item.flags = t.flags & (MenuChecked | MenuGrayed | MenuSeparator);
        if (t.flags & MenuPopup) {
            item.sub = std::make_unique<Menu>();
            i = ReadItems(items, i, *item.sub);
        }
    }
    return i;
}

// The translation with a mnemonic: '&' before the first letter not taken yet,
// which is then taken; a text that has its own '&' keeps it and takes nothing.
std::string WithMnemonic(const std::string& text, bool taken[26]) {
    if (text.find('&') != std::string::npos) return text;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes of multi-byte UTF-8 characters are skipped, which keeps the letter index within 0
        // to 25. With 'f' already taken, "File" becomes "F&ile".
        if (c >= 0x80 || !std::isalpha(c)) continue;
        int letter = std::tolower(c) - 'a';
        if (taken[letter]) continue;
        taken[letter] = true;
        return text.substr(0, i) + '&' + text.substr(i);
    }
    return text;
}

// Command 40005 travels as 10005 and comes back as 40005. The highest command that survives the
// round trip is 62766, shown as 32766.
constexpr int kFirstShiftedCommand = 40000;
constexpr int kMenuIdShift = 30000;
constexpr int kToolkitIdLimit = 0x7fff;

wxString ToolkitText(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

void FillToolkitMenu(wxMenu* to, const Menu& from) {
    for (const MenuItem& item : from.items) {
        if (item.flags & MenuSeparator || (item.text.empty() && !item.sub)) {
            to->AppendSeparator();
            continue;
        }
        wxMenuItem* made = nullptr;
        if (item.sub) {
            // The parent menu takes ownership of the sub-menu built here.
            made = to->AppendSubMenu(BuildToolkitMenu(*item.sub), ToolkitText(item.text));
        } else {
            made = to->Append(ToolkitMenuId(item.id), ToolkitText(item.text), wxEmptyString,
                              item.flags & MenuChecked ? wxITEM_CHECK : wxITEM_NORMAL);
            // Only an item made as wxITEM_CHECK can be checked, hence the kind chosen above.
            if (item.flags & MenuChecked) made->Check(true);
        }
        if (item.flags & MenuGrayed) made->Enable(false);
    }
}

}  // namespace

int ToolkitMenuId(int command) { return command >= kFirstShiftedCommand ? command - kMenuIdShift : command; }
int CommandOfToolkitMenuId(int toolkitId) {
    const bool shifted = toolkitId >= kFirstShiftedCommand - kMenuIdShift && toolkitId < kToolkitIdLimit;
    return shifted ? toolkitId + kMenuIdShift : toolkitId;
}

Menu* Menu::GetSubMenu(size_t position) const {
    return position < items.size() ? items[position].sub.get() : nullptr;
}

std::unique_ptr<Menu> LoadMenuResource(const CResourceModule* module, int32_t id) {
    const MenuTemplate* t = module ? module->FindMenu(id) : nullptr;
    if (!t) return nullptr;
    auto menu = std::make_unique<Menu>();
    ReadItems(t->items, 0, *menu);
    return menu;
}

void TranslateMenu(Menu* menu) {
    if (!menu) return;
    bool taken[26] = {};
    for (MenuItem& item : menu->items) {
        // "Open\tCtrl+O" is looked up as "Open", and "\tCtrl+O" is put back behind the
        // translation. An item whose translation is empty keeps its full text, not the shortened
        // copy.
        std::string text = item.text.substr(0, kItemTextLimit);
        size_t tab = text.find('\t');
        std::string key = text.substr(0, tab);
        std::string accelerator = tab == std::string::npos ? std::string() : text.substr(tab);
        const char* translated = GuiText(key.c_str());
        if (*translated) item.text = WithMnemonic(translated, taken) + accelerator;
        TranslateMenu(item.sub.get());
    }
}

Menu* FindSubMenu(Menu* menu, const char* name) {
    if (!menu || !name) return nullptr;
    for (MenuItem& item : menu->items) {
        std::string text = item.text.substr(0, 127);
        if (text.empty()) return nullptr;
        if (text == name) return item.sub.get();
    }
    return nullptr;
}

wxMenu* BuildToolkitMenu(const Menu& menu) {
    auto* made = new wxMenu;
    FillToolkitMenu(made, menu);
    return made;
}

wxMenuBar* BuildToolkitMenuBar(const Menu& menu) {
    auto* bar = new wxMenuBar;
    // A menu bar entry needs a menu, so an item without a sub-menu gets an empty one.
    for (const MenuItem& item : menu.items)
        bar->Append(item.sub ? BuildToolkitMenu(*item.sub) : new wxMenu, ToolkitText(item.text));
    return bar;
}
