// The window model's vocabulary: window handles, message numbers, notification
// codes, styles and the small records that travel with messages. The numbers
// are those the program's windows were designed around (WM_USER is 0x400, the
// text-command message 0x8000, the tray callback 1124), so ids in resources,
// logs and other subsystems keep their meaning.
#pragma once

#include <cstdint>
#include <string>

class wxWindow;
class wxDC;
class wxBrush;
class CWindow;

// A window is named by its toolkit object; null is no window.
using WindowHandle = wxWindow*;
// What a control-colour handler answers; null means "not handled".
using Brush = const wxBrush*;
// A window procedure: handle, message, wParam, lParam -> answer.
using WindowProcFn = intptr_t (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);

enum WindowMessage : uint32_t {
    MsgCreate = 0x0001,
    MsgMove = 0x0003,
    MsgSize = 0x0005,
    MsgSetFocus = 0x0007,
    MsgSetText = 0x000C,
    MsgPaint = 0x000F,
    MsgClose = 0x0010,
    MsgEraseBkgnd = 0x0014,
    MsgShowWindow = 0x0018,
    MsgWindowPosChanged = 0x0047,
    MsgNotify = 0x004E,
    MsgKeyUp = 0x0101,
    MsgInitDialog = 0x0110,
    MsgCommand = 0x0111,
    MsgTimer = 0x0113,
    MsgHScroll = 0x0114,
    MsgVScroll = 0x0115,
    MsgCtlColorEdit = 0x0133,
    MsgCtlColorListBox = 0x0134,
    MsgCtlColorButton = 0x0135,
    MsgCtlColorDialog = 0x0136,
    MsgCtlColorScrollBar = 0x0137,
    MsgCtlColorStatic = 0x0138,
    MsgMouseMove = 0x0200,
    MsgLButtonDown = 0x0201,
    MsgLButtonUp = 0x0202,
    MsgLButtonDblClk = 0x0203,
    MsgRButtonDown = 0x0204,
    MsgRButtonUp = 0x0205,
    MsgParentNotify = 0x0210,
    MsgEnterMenuLoop = 0x0211,
    MsgExitMenuLoop = 0x0212,
    MsgMouseLeave = 0x02A3,
    MsgUser = 0x0400,
    MsgTrayIcon = 0x0400 + 100,
    MsgApp = 0x8000,
    // Names registered at run time get numbers from here on.
    MsgFirstRegistered = 0xC000,
};

// Notification codes carried in the high word of a command message.
enum CommandCode : uint16_t {
    CodeClicked = 0,      // button click, menu item
    CodeSelChange = 1,    // combo or list selection, and accelerator commands
    CodeListDblClk = 2,
    CodeComboEditUpdate = 6,
    CodeComboDropDown = 7,
    CodeComboCloseUp = 8,
    CodeEditChange = 0x300,
};

// Scroll codes in the low word of a scroll message.
enum ScrollCode : uint16_t {
    ScrollLineUp = 0,
    ScrollLineDown = 1,
    ScrollPageUp = 2,
    ScrollPageDown = 3,
    ScrollThumbPosition = 4,
    ScrollThumbTrack = 5,
    ScrollTop = 6,
    ScrollBottom = 7,
    ScrollEnd = 8,  // the end of a drag or of a key move
};

// Key and button state of mouse messages.
enum MouseKeys : uint32_t {
    MouseLeft = 0x01,
    MouseRight = 0x02,
    MouseShift = 0x04,
    MouseControl = 0x08,
    MouseMiddle = 0x10,
};

// Control-colour kinds handed to CWindow::OnCtlColor.
enum ColorKind : int {
    ColorEdit = 1,
    ColorListBox = 2,
    ColorButton = 3,
    ColorDialog = 4,
    ColorScrollBar = 5,
    ColorStatic = 6,
};

// Dialog end values and the ids of the standard buttons.
enum DialogId : int {
    IdOk = 1,
    IdCancel = 2,
};

// Window styles of the creation operations and of dialog templates.
enum WindowStyle : uint32_t {
    StyleSystemModal = 0x00000002,  // dialogs: kept above other windows
    StyleModalFrame = 0x00000080,
    StyleForeground = 0x00000200,   // dialogs: brought to the foreground when shown
    StyleMaximizeBox = 0x00010000,
    StyleMinimizeBox = 0x00020000,
    StyleThickFrame = 0x00040000,
    StyleSysMenu = 0x00080000,
    StyleCaption = 0x00C00000,
    StyleDisabled = 0x08000000,
    StyleVisible = 0x10000000,
    StyleChild = 0x40000000,
    StylePopup = 0x80000000,
};

enum WindowExStyle : uint32_t {
    ExStyleTopMost = 0x00000008,
    ExStyleToolWindow = 0x00000080,
};

// Tray-icon operations of CWindow::SetTrayIcon.
enum TrayOperation : uint32_t {
    TrayAdd = 0,
    TrayModify = 1,
    TrayDelete = 2,
};

// Show states of CWindow::GetShowState.
enum ShowState : int {
    ShowHidden = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
};

// A position argument of CWindow::MoveTo that keeps the current one.
constexpr int kKeepPosition = static_cast<int>(0x80000002u);

// The header of every notification message (MsgNotify).
struct NotifyHeader {
    WindowHandle from = nullptr;
    intptr_t idFrom = 0;
    int32_t code = 0;
};

// The notification codes the framework's controls send (NotifyHeader::code).
enum NotifyCode : int32_t {
    NotifyTabSelChange = -551,    // a tab strip's tab was chosen
    NotifyTreeSelChanged = -402,  // a tree's selection changed
    NotifyTreeGetInfoTip = -414,  // a tree asks for an item's tip
};

// A tree's notification: the item (the toolkit's item id) and, for a tip
// request, the text the handler gives.
struct TreeNotify {
    NotifyHeader header;
    void* item = nullptr;
    bool byMouse = false;  // a selection made with the mouse
    std::string tip;
};

// What MsgWindowPosChanged carries: the window's new place and size.
struct WindowPos {
    int x = 0, y = 0, width = 0, height = 0;
};

// The creation parameter of a framework window (MsgCreate's lParam).
struct CreateParams {
    CWindow* object = nullptr;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline uintptr_t MakeWParam(uint32_t low, uint32_t high) {
    return static_cast<uintptr_t>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline intptr_t MakeLParam(int low, int high) {
    return static_cast<intptr_t>(
        static_cast<uint32_t>((static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16)));
}
inline uint32_t LowWord(uintptr_t value) { return static_cast<uint32_t>(value & 0xFFFFu); }
inline uint32_t HighWord(uintptr_t value) { return static_cast<uint32_t>((value >> 16) & 0xFFFFu); }
// The signed coordinates packed into a mouse message.
inline int LowCoord(intptr_t value) { return static_cast<int16_t>(value & 0xFFFF); }
inline int HighCoord(intptr_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

// The number of a message registered by name; the same name always gets the same number.
uint32_t RegisterWindowMessageName(const char* name);
