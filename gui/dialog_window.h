// CDialogWindow: the base of every dialog made from a template. It translates
// the dialog's texts through the GUI string table, and ties controls to
// preference keys through a binding table: InitControls prepares the bound
// controls when the dialog opens, UpdateControls writes the preferences into
// them, and the write-back handlers store the user's changes by the
// preference's type, refresh the bound controls and then call a hook.
#pragma once

#include "gui/cwindow.h"

#include <cstdint>
#include <memory>

// How a bound control is served; InitControls finds it from the control itself.
enum BindingKind : int32_t {
    BindText = 0,
    BindCombo = 1,
    BindPushButton = 2,
    BindCheckBox = 3,
    BindRadio = 4,
    BindTrackBar = 5,
};

// One row of a page's binding table; a row with control id 0 ends the table.
struct ControlBinding {
    int32_t id = 0;
    const char* key = nullptr;  // a row without a key is ignored
    // Radio buttons: the value the button stands for; text controls of float
    // preferences: the decimals shown (0: six). For combo boxes InitControls
    // writes 1 for a drop-down list and 0 for an editable one.
    int32_t value = 0;
    int32_t kind = BindText;
};

// The control the user changed last, and in which window: refreshes leave it alone.
struct EditMarkerState {
    WindowHandle window = nullptr;
    int32_t id = 0;
};
EditMarkerState& EditMarker();

class CDialogWindow : public CWindow {
public:
    CDialogWindow() = default;

    bool OnInitDialog() override;
    bool OnScroll(int id, int code) override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnSelChange(int id, int code, WindowHandle control) override;
    bool OnEditChange(int id, int code, WindowHandle control) override;

    // --- added operations, in table order ---
    virtual void OnUpdate();
    virtual bool FillsTabArea();
    virtual const char* GetTitle();
    virtual ControlBinding* GetBindings();
    virtual bool OnCommand(int id);
    virtual bool OnSelChanged(int id);
    virtual bool OnEditChanged(int id);
    virtual bool OnInit();
    virtual bool OnScrolled(int id, int code);

    // Translates the dialog's caption and the texts and menu of target (null: the dialog).
    void TranslateTexts(WindowHandle target);
    void InitControls();
    void UpdateControls();
    // Shows menu resource menuId's sub-menu 0 under control id, with item n
    // checked or greyed by bit n of the masks; the command goes to the owner's
    // window, or this one. 0 when the menu cannot be loaded.
    int ShowPopupMenu(int id, int menuId, uint32_t checked, uint32_t disabled);
    // A menu of preference toggles at the screen point (see BuildPrefMenu).
    void ShowPrefMenu(int x, int y, const char* const* keys);

    int32_t templateId = 0;
    int32_t updating = 0;
    const char* title = "";

private:
    // The first row with this id and a key, or null.
    ControlBinding* FindBinding(int id);
};

// Adds the items of an enum preference to a combo box; the number added.
int FillComboWithEnum(const char* key, WindowHandle combo);

struct Menu;
// The menu of ShowPrefMenu: item n (command 60000 + n) toggles keys[n], an
// empty key is a separator; then a separator and "more_params" (60001 + count).
std::unique_ptr<Menu> BuildPrefMenu(const char* const* keys);
