// CWindow: the base of every window and dialog of the GUI. While its window
// exists the object is bound to the window's handle (CMatchTable), and the
// window's events arrive as calls of the virtual handlers below, in this
// order. Handlers answer true when they handled the event. Objects are made
// and deleted by their users; the framework never deletes one.
//
// Windows are made, used and closed on the GUI thread; DoModal may be called
// from any thread (the dialog runs on the GUI thread while the caller waits).
#pragma once

#include "gui/resources.h"
#include "gui/window_messages.h"

#include <cstdint>
#include <string>

struct Menu;

class CWindow {
public:
    CWindow();
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // --- the handlers, in table order ---
    virtual bool SetText(const char* text);
    virtual bool OnShowWindow(bool shown);
    virtual bool OnInitDialog();
    virtual bool OnSize(int width, int height);
    virtual bool OnMove(intptr_t position);
    virtual bool OnWindowPosChanged(const WindowPos* pos);
    virtual bool OnScroll(int id, int code);
    virtual bool OnCommandCode(int id, int code, WindowHandle control);
    virtual bool OnClicked(int id, int code, WindowHandle control);
    virtual bool OnKeyUp(int key);
    virtual bool OnSelChange(int id, int code, WindowHandle control);
    virtual bool OnNotify(const NotifyHeader* header);
    virtual bool OnPaint();
    virtual bool OnEraseBkgnd(wxDC* dc);
    virtual bool OnEditChange(int id, int code, WindowHandle control);
    virtual Brush OnCtlColor(wxDC* dc, int kind);
    virtual bool OnClose();
    virtual bool OnMouseMove(int x, int y, uint32_t keys);
    virtual bool OnMouseLeave();
    virtual bool OnButtonUp(uint32_t keys, int x, int y);
    virtual bool OnButtonDown(uint32_t keys, int x, int y);
    virtual bool OnTimer(uintptr_t id);
    virtual bool OnParentNotify(int event, intptr_t lParam);
    virtual bool OnSetFocus();
    virtual bool OnChildClosed();
    virtual bool OnMenuCommand(int id);
    virtual bool OnEnterMenuLoop();
    virtual bool OnExitMenuLoop();
    virtual bool OnUser(uintptr_t wParam, intptr_t lParam);
    virtual bool OnTextCommand(uintptr_t wParam, intptr_t lParam);
    virtual bool OnTrayIcon(uint32_t iconId, uint32_t mouseMessage);
    virtual bool OnRegisteredMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // --- creation; an object that already has a window gets that window back ---
    // A framework window of class "CWindowClass" with the owner's window as parent.
    virtual WindowHandle Create(uint32_t style, uint32_t exStyle, CWindow* owner);
    virtual WindowHandle CreateOnHwnd(uint32_t style, uint32_t exStyle, WindowHandle parent);
    // The same with a class of its own, registered for `instance` on first use.
    virtual WindowHandle CreateEx(uint32_t style, uint32_t exStyle, CWindow* owner, WindowClass* windowClass);
    virtual WindowHandle CreateExOnHwnd(uint32_t style, uint32_t exStyle, WindowHandle parent,
                                        WindowClass* windowClass);
    // A modeless dialog from a template of the module (null: `instance`).
    virtual WindowHandle CreateDialog(ModuleHandle module, int templateId, CWindow* owner);
    virtual WindowHandle CreateDialogOnHwnd(ModuleHandle module, int templateId, WindowHandle parent);
    // Runs a modal dialog and answers the value it ended with (for a close
    // message, its lParam); -1 when the object already has a window or the
    // template is missing.
    virtual intptr_t DoModal(ModuleHandle module, int templateId, WindowHandle parent);

    // Ends the window without a close message: unbinds it first, then ends it
    // (a dialog with result 0). OnClose and OnChildClosed are not called.
    int Destroy();
    // Registers "CWindowClass" for `instance` once.
    bool RegisterWindowClass();

    // --- control operations: id 0 is the control addressed last ---
    intptr_t SendItemMessage(int id, uint32_t message, uintptr_t wParam, intptr_t lParam);
    WindowHandle GetItem(int id);
    bool IsChecked(int id);
    void SetCheck(int id, bool on);
    int GetCurSel(int id);
    void SetCurSel(int id, int index);
    std::string GetItemText(int id);
    void SetItemText(int id, const char* text);
    void SetItemInt(int id, int value);
    // "%f" for 0 decimals, else that many decimals; never the locale's separator.
    void SetItemFloat(int id, double value, int decimals);
    std::string GetComboText(int id, int index);
    std::string GetListText(int id, int index);
    // The index of the first item that equals the text exactly, selected; -1 when none.
    int SelectComboString(int id, const char* text);
    // Adds the items of a list separated by '|', ';', ',' or ':' (the first of
    // these it holds), skipping empty ones, and selects item `selection`.
    void FillCombo(int id, const char* list, int selection);
    void DeleteListSelection();
    void ShowItem(int id, bool show);
    void EnableItem(int id, bool enable);
    // Shows sub-menu 0 of the menu at the screen point (-1, -1: at the mouse);
    // the chosen command goes to the owner's window, or to this one.
    bool TrackPopup(Menu* menu, int x, int y);
    // 0, 1 or 2: which of the main window's hot controls (1242, 1214, 1244)
    // is under the point of this window's client area; -1 for none.
    int HitTestItems(int x, int y);
    bool SetTrayIcon(uint32_t operation, const char* tip, const char* balloonText, const char* balloonTitle);
    bool AddToolTip(int id, const char* text);
    bool AddToolTipRect(int toolId, const char* text, const Rect& rect);
    void PlaceItemWithTip(int id, int x, int y, const char* text, int toolId);
    // kKeepPosition keeps the left or top, a negative size keeps that size.
    void MoveTo(int x, int y, int width, int height);
    void CenterInWorkArea(int width, int height);
    void FillParent();
    void CenterOnScreen();
    void CenterButton();
    int GetShowState();
    std::string GetText();
    bool SetTimer(uintptr_t id, int periodMs);
    bool KillTimer(uintptr_t id);
    // Ends this dialog with a result (see EndDialogWindow).
    bool EndDialog(intptr_t result);

    // --- fields ---
    WindowHandle hwnd = nullptr;
    CWindow* owner = nullptr;  // told when this window closes; receives its popup commands
    WindowHandle parentHwnd = nullptr;
    ModuleHandle instance = nullptr;
    uint32_t flags = 0;  // WindowFromTemplate: made by a dialog operation
    int32_t itemId = 0;
    WindowHandle item = nullptr;
    intptr_t messageResult = 0;
    uint32_t taskbarCreatedMessage = 0;

    static constexpr uint32_t WindowFromTemplate = 1;

private:
    // A framework window of the described class (null: "CWindowClass").
    WindowHandle CreateFramework(WindowClass* described, uint32_t style, uint32_t exStyle, WindowHandle parent);
    WindowHandle OpenModeless(ModuleHandle module, int templateId);
    WindowHandle CreateFromTemplate(int templateId, WindowHandle parent, bool modal);
};

// The window procedures of dialogs and of framework windows, and the dispatch
// of one message to the object's handlers (true: handled).
intptr_t DialogProc(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t WindowProc(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool DispatchToSlot(CWindow* object, uint32_t message, uintptr_t wParam, intptr_t lParam);
