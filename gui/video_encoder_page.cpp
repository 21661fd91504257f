/*
 * Gives the encoder pages their common behaviour. The advanced button opens the settings page of
 * the subtree or a menu of switches, and a chosen menu item comes back as an id whose distance
 * from a fixed base is its place in the key list.
 */
#include "core/prefs/pref_access.h"
#include "gui/gui_helpers.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_resource_ids.h"

#include <wx/window.h>

namespace {

constexpr int kMenuFirst = 60000;

}  // namespace

CVideoEncoderPage::CVideoEncoderPage(int dialog, const char* caption, const char* subtree,
                                     const char* const* menuKeys)
    : subtree_(subtree), menuKeys_(menuKeys) {
    templateId = dialog;
    title = caption;
}

bool CVideoEncoderPage::ShowPresetFileChosen(const char* presetKey) {
    const char* file = GetPrefString(presetKey);
    const bool chosen = file && *file;
    EnableItem(PagePresetControl, chosen);
    // A counter, not a flag, so that nested updates each take back just their own step.
    ++updating;
    SetCheck(PageCheck1066, chosen);
    --updating;
    return chosen;
}

bool CVideoEncoderPage::OnCommand(int id) {
    if (id != PageAdvancedButton) return false;
    WindowHandle button = GetItem(id);
    if (!menuKeys_ || !button) {
        OpenSettingsPage(subtree_);
        return true;
    }
    const wxPoint corner = button->ClientToScreen(wxPoint(0, button->GetSize().y - 1));
    ShowPrefMenu(corner.x, corner.y, menuKeys_);
    return true;
}

bool CVideoEncoderPage::OnMenuCommand(int id) {
    if (id < kMenuFirst || !menuKeys_) return false;
    int count = 0;
    while (menuKeys_[count]) ++count;
    const int item = id - kMenuFirst;
    // With one key in the list, 60000 turns it over and 60001 opens the settings page. A
    // separator's empty key is accepted without a change.
    if (item < count) {
        // A logical not: the switches are read as "not zero", so -1 would stay on.
        if (*menuKeys_[item]) SetPrefInt(menuKeys_[item], GetPrefInt(menuKeys_[item]) ? 0 : 1);
        return true;
    }
    OpenSettingsPage(subtree_);
    return true;
}
