// The program's own resource format: dialog templates, menus, accelerator
// tables and images as compact C++ tables, found by their numeric ids in a
// resource module. See gui/README.md for how a template is written.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

// Control kinds of a dialog template and the toolkit controls they become.
enum class ControlKind : uint8_t {
    Static,       // text label (wxStaticText)
    PushButton,   // button (wxButton; wxToggleButton with CtlToggle)
    CheckBox,     // check box (wxCheckBox; three states with CtlThreeState)
    RadioButton,  // radio button (wxRadioButton; CtlGroup starts a group)
    Edit,         // text field (wxTextCtrl)
    ComboBox,     // editable combo box (wxComboBox)
    DropList,     // drop-down list, selection only (wxChoice)
    ListBox,      // list box (wxListBox)
    TrackBar,     // track bar (wxSlider)
    Icon,         // an image resource (wxStaticBitmap)
    ListView,     // report list with columns and check boxes (wxListCtrl)
    TabStrip,     // a row of tabs over pages placed by the owner (CTabStrip)
    Tree,         // tree view with item tips (wxTreeCtrl)
    Progress,     // progress bar, 0 to 100 (wxGauge)
};

enum ControlStyle : uint32_t {
    CtlHidden = 1u << 0,
    CtlDisabled = 1u << 1,
    CtlGroup = 1u << 2,        // radio buttons: the first of a group
    CtlDefault = 1u << 3,      // push buttons: the default button
    CtlFlat = 1u << 4,         // push buttons: no border
    CtlToggle = 1u << 5,       // push buttons: stays pushed in
    CtlThreeState = 1u << 6,   // check boxes
    CtlMultiline = 1u << 7,    // edits
    CtlReadOnly = 1u << 8,     // edits
    CtlPassword = 1u << 9,     // edits
    CtlSort = 1u << 10,        // combo and list boxes
    CtlMultiSelect = 1u << 11, // list boxes
    CtlVertical = 1u << 12,    // track bars
    CtlCenter = 1u << 13,      // static texts
    CtlRight = 1u << 14,       // static texts
    CtlNoPrefix = 1u << 15,    // static texts: '&' is shown, not a mnemonic
};

// One control. Places and sizes are in dialog units (x: a quarter of the
// font's average character width, y: an eighth of its height); for combo boxes
// and drop-down lists the height is that of the dropped list, as in the
// templates these were drawn from, and the control keeps its natural height.
struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int32_t id = -1;  // -1: a control nobody addresses
    const char* text = "";
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    int32_t image = 0;  // ControlKind::Icon, and a push button's picture: the image resource
};

// One dialog. The style takes WindowStyle bits: StyleChild makes a page that
// lives inside another window; without it the dialog is top-level.
struct DialogTemplate {
    int32_t id = 0;
    uint32_t style = 0;
    int16_t width = 0, height = 0;  // client area, dialog units
    int16_t pointSize = 9;          // font size; the face is the desktop's
    const char* caption = "";
    int32_t menu = 0;  // a menu resource shown as the window's menu bar; 0 none
    std::span<const ControlTemplate> controls;
};

enum MenuFlags : uint16_t {
    MenuPopup = 1u << 0,      // opens a sub-menu: the items up to its MenuEnd
    MenuEnd = 1u << 1,        // closes the innermost open sub-menu
    MenuSeparator = 1u << 2,
    MenuChecked = 1u << 3,
    MenuGrayed = 1u << 4,
};

// One entry of a menu resource, in the order of the menu: a popup entry, the
// entries of its sub-menu and an end entry nest like blocks.
struct MenuTemplateItem {
    uint16_t flags = 0;
    const char* text = "";  // a string-table key, optionally a tab and the accelerator's text
    int32_t id = 0;         // the command id
};

struct MenuTemplate {
    int32_t id = 0;
    std::span<const MenuTemplateItem> items;
};

enum AccelModifier : uint8_t {
    AccelControl = 1u << 0,
    AccelShift = 1u << 1,
    AccelAlt = 1u << 2,
};

// One accelerator: the modifiers that must be held (exactly), the key as the
// toolkit names it ('D', WXK_F6, WXK_DELETE, ...) and the command id.
struct AcceleratorEntry {
    uint8_t modifiers = 0;
    int32_t key = 0;
    int32_t command = 0;
};

struct AcceleratorTable {
    int32_t id = 0;
    std::span<const AcceleratorEntry> entries;
};

// A picture in XPM form.
struct ImageResource {
    int32_t id = 0;
    const char* const* xpm = nullptr;
};

// A window class of the framework: windows made with it get its background
// and send their messages to its procedure.
struct WindowClass {
    const char* name = nullptr;
    WindowProcFn proc = nullptr;  // filled at registration
    class CResourceModule* module = nullptr;  // filled at registration
    uint32_t background = kClassBackgroundWindow;  // 0xRRGGBB, or the desktop's window colour

    static constexpr uint32_t kClassBackgroundWindow = 0xFF000000u;
};

// A set of resources, named by ids. The program module holds the GUI's own
// resources; the libraries that own further templates add their tables at
// start-up, before any window is made.
class CResourceModule {
public:
    CResourceModule() = default;
    CResourceModule(const CResourceModule&) = delete;
    CResourceModule& operator=(const CResourceModule&) = delete;

    void AddDialogs(std::span<const DialogTemplate> dialogs);
    void AddMenus(std::span<const MenuTemplate> menus);
    void AddAccelerators(std::span<const AcceleratorTable> tables);
    void AddImages(std::span<const ImageResource> images);

    const DialogTemplate* FindDialog(int32_t id) const;
    const MenuTemplate* FindMenu(int32_t id) const;
    const AcceleratorTable* FindAccelerators(int32_t id) const;
    const ImageResource* FindImage(int32_t id) const;

    // False when the name is empty; registering a name again keeps the first.
    bool RegisterClass(const WindowClass& windowClass);
    const WindowClass* FindClass(const char* name) const;

private:
    std::vector<const DialogTemplate*> dialogs_;
    std::vector<const MenuTemplate*> menus_;
    std::vector<const AcceleratorTable*> accelerators_;
    std::vector<const ImageResource*> images_;
    std::deque<WindowClass> classes_;
    std::deque<std::string> classNames_;  // the registered names, which classes_ point to
};

using ModuleHandle = CResourceModule*;

// The main program's module.
CResourceModule& ProgramModule();
