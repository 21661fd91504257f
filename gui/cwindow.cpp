/*
 * Makes, runs and ends the windows behind CWindow objects and gives the event handlers their
 * default answers. Framework windows come from CreateFramework and dialogs from
 * CreateFromTemplate. Both attach a route with a window procedure and then pass the object along
 * in a first message, MsgCreate or MsgInitDialog; afterwards they read hwnd to learn whether the
 * object is still bound. Destroy goes the other way and unbinds the object before its window ends.
 */
#include "gui/cwindow.h"

#include "gui/control_access.h"
#include "gui/dialog_builder.h"
#include "gui/gui_calls.h"
#include "gui/match_table.h"
#include "gui/menu.h"
#include "gui/window_route.h"

#include <wx/brush.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace {

constexpr const char* kFrameworkClass = "CWindowClass";

// A dialog being destroyed answers nothing, so every event gets the default handling.
intptr_t InertDialogProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// A read-only edit takes the colours of static text, as on Windows, and so does every control
// class without a case here.
int ColorKindOf(WindowHandle control) {
    switch (ClassifyControl(control)) {
        case ControlClass::Edit: return control->HasFlag(wxTE_READONLY) ? ColorStatic : ColorEdit;
        case ControlClass::ComboEditable: return ColorEdit;
        case ControlClass::ListBox: return ColorListBox;
        case ControlClass::PushButton:
        case ControlClass::CheckBox:
        case ControlClass::RadioButton: return ColorButton;
        default: return ColorStatic;
    }
}

// Asks the window for the colours of its background and controls once it is
// made; a brush it answers becomes that window's background colour.
void ApplyControlColors(CWindow& object, bool dialog) {
    auto ask = [&object](WindowHandle target, int kind) {
        // The kind's distance from ColorEdit is added to MsgCtlColorEdit, so a kind two above
        // ColorEdit sends MsgCtlColorEdit + 2. The two sets of constants must keep the same order.
        uint32_t message = MsgCtlColorEdit + static_cast<uint32_t>(kind - ColorEdit);
        // A handler may end the window while it answers, so hwnd is tested again each time. A zero
        // answer returns early, which keeps a leftover messageResult from being taken for a brush.
        if (!object.hwnd || !SendWindowMessage(object.hwnd, message, 0, reinterpret_cast<intptr_t>(target))) return;
        if (auto* brush = reinterpret_cast<Brush>(object.messageResult)) target->SetBackgroundColour(brush->GetColour());
    };
    WindowHandle window = object.hwnd;
    if (dialog) ask(window, ColorDialog);
    for (wxWindow* child : ClientWindowOf(window)->GetChildren())
        if (!child->IsTopLevel() && object.hwnd) ask(child, ColorKindOf(child));
}

long FrameStyle(uint32_t style, uint32_t exStyle, bool owned) {
    long made = TopLevelStyle(style & ~StyleSystemModal);
    if (!(made & wxCAPTION)) made |= wxBORDER_NONE;
    if (exStyle & ExStyleTopMost) made |= wxSTAY_ON_TOP;
    if (exStyle & ExStyleToolWindow) made |= wxFRAME_TOOL_WINDOW;
    // wxFRAME_FLOAT_ON_PARENT needs a parent, so a frame without one must not get it.
    if (owned) made |= wxFRAME_FLOAT_ON_PARENT;
    return made;
}

}  // namespace

CWindow::CWindow() {
    // The table must outlive every window object, so it is made first.
    TheMatchTable();
    instance = &ProgramModule();
    taskbarCreatedMessage = RegisterWindowMessageName("TaskbarCreated");
}

CWindow::~CWindow() {
    // Destroy unbinds before it ends the window, so later events do not reach an object that is
    // gone.
    if (hwnd) Destroy();
}

bool CWindow::SetText(const char* text) {
    SendWindowMessage(hwnd, MsgSetText, 0, reinterpret_cast<intptr_t>(text));
    return true;
}

// These defaults answer false, which leaves the event unhandled; derived classes override just
// what they need.
bool CWindow::OnShowWindow(bool) { return false; }
bool CWindow::OnInitDialog() { return false; }
bool CWindow::OnSize(int, int) { return false; }
bool CWindow::OnMove(intptr_t) { return false; }
bool CWindow::OnWindowPosChanged(const WindowPos*) { return false; }
bool CWindow::OnScroll(int, int) { return false; }
bool CWindow::OnCommandCode(int, int, WindowHandle) { return false; }
bool CWindow::OnClicked(int, int, WindowHandle) { return false; }
bool CWindow::OnKeyUp(int) { return false; }
bool CWindow::OnSelChange(int, int, WindowHandle) { return false; }
bool CWindow::OnNotify(const NotifyHeader*) { return false; }
bool CWindow::OnPaint() { return false; }
bool CWindow::OnEraseBkgnd(wxDC*) { return false; }
bool CWindow::OnEditChange(int, int, WindowHandle) { return false; }
// Without a brush ApplyControlColors leaves the background as it is.
Brush CWindow::OnCtlColor(wxDC*, int) { return nullptr; }
bool CWindow::OnClose() { return true; }
bool CWindow::OnMouseMove(int, int, uint32_t) { return false; }
bool CWindow::OnMouseLeave() { return false; }
bool CWindow::OnButtonUp(uint32_t, int, int) { return false; }
bool CWindow::OnButtonDown(uint32_t, int, int) { return false; }
bool CWindow::OnTimer(uintptr_t) { return false; }
bool CWindow::OnParentNotify(int, intptr_t) { return false; }
bool CWindow::OnSetFocus() { return false; }
bool CWindow::OnChildClosed() { return false; }
bool CWindow::OnMenuCommand(int) { return false; }
bool CWindow::OnEnterMenuLoop() { return false; }
bool CWindow::OnExitMenuLoop() { return false; }
bool CWindow::OnUser(uintptr_t, intptr_t) { return false; }
bool CWindow::OnTextCommand(uintptr_t, intptr_t) { return false; }
bool CWindow::OnTrayIcon(uint32_t, uint32_t) { return false; }
bool CWindow::OnRegisteredMessage(uint32_t, uintptr_t, intptr_t) { return false; }

bool CWindow::RegisterWindowClass() {
    WindowClass framework;
    framework.name = kFrameworkClass;
    framework.proc = WindowProc;
    framework.module = instance;
    // CreateFramework asks for this before each window of the default class and gives up on false,
    // so registering again has to count as success.
    return instance && instance->RegisterClass(framework);
}

WindowHandle CWindow::Create(uint32_t style, uint32_t exStyle, CWindow* newOwner) {
    owner = newOwner;
    return CreateFramework(nullptr, style, exStyle, owner ? owner->hwnd : nullptr);
}

WindowHandle CWindow::CreateOnHwnd(uint32_t style, uint32_t exStyle, WindowHandle parent) {
    return CreateFramework(nullptr, style, exStyle, parent);
}

WindowHandle CWindow::CreateEx(uint32_t style, uint32_t exStyle, CWindow* newOwner, WindowClass* windowClass) {
    owner = newOwner;
    // A null class is refused here because CreateFramework would take it for the default class.
    return windowClass ? CreateFramework(windowClass, style, exStyle, owner ? owner->hwnd : nullptr) : nullptr;
}

WindowHandle CWindow::CreateExOnHwnd(uint32_t style, uint32_t exStyle, WindowHandle parent,
                                     WindowClass* windowClass) {
    return windowClass ? CreateFramework(windowClass, style, exStyle, parent) : nullptr;
}

// Makes the wx window hidden, gives it its colour and procedure, and shows it only after MsgCreate
// was accepted. For an object that already has a window, the style, class and parent passed in are
// ignored.
WindowHandle CWindow::CreateFramework(WindowClass* described, uint32_t style, uint32_t exStyle,
                                      WindowHandle parent) {
    if (hwnd) return hwnd;
    if (!instance) return nullptr;
    if (!described) {
        if (!RegisterWindowClass()) return nullptr;
    } else if (!instance->FindClass(described->name)) {
        // Filled in on first use only; once the name is registered, the caller's struct is left
        // untouched.
        described->proc = WindowProc;
        described->module = instance;
        if (!instance->RegisterClass(*described)) return nullptr;
    }
    // From here on the registered class counts, so the background comes from it and not from the
    // struct the caller passed.
    const WindowClass* windowClass = instance->FindClass(described ? described->name : kFrameworkClass);
    wxWindow* window = nullptr;
    if (style & StyleChild) {
        if (!parent) return nullptr;
        window = new wxPanel(ClientWindowOf(parent), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE);
    } else {
        window = new wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             FrameStyle(style, exStyle, parent != nullptr));
    }
    // A wxPanel is created shown, so without this a child window would appear before its object is
    // ready.
    window->Hide();
    const uint32_t background = windowClass->background;
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0.
    if (background != WindowClass::kClassBackgroundWindow)
        window->SetBackgroundColour(wxColour((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
    AttachRoute(window, windowClass->proc, RouteKind::Window, false);
    // Lives on the stack, so the procedure must take the object out of it during the MsgCreate
    // call.
    CreateParams params{this};
    if (windowClass->proc(window, MsgCreate, 0, reinterpret_cast<intptr_t>(&params)) == -1) {
        // The default procedure takes over first, so the events of the window's end do not go
        // through the class's procedure.
        SetRouteProc(window, DefaultWindowProc);
        window->Destroy();
        return nullptr;
    }
    if (style & StyleDisabled) window->Disable();
    if (style & StyleVisible) window->Show();
    // Answers hwnd rather than the local pointer: if a handler called Destroy in the meantime, the
    // caller gets null.
    return hwnd;
}

WindowHandle CWindow::CreateDialog(ModuleHandle module, int templateId, CWindow* newOwner) {
    owner = newOwner;
    parentHwnd = owner ? owner->hwnd : nullptr;
    return OpenModeless(module, templateId);
}

WindowHandle CWindow::CreateDialogOnHwnd(ModuleHandle module, int templateId, WindowHandle parent) {
    // Cleared so that an owner from an earlier use is not told when this dialog closes.
    owner = nullptr;
    parentHwnd = parent;
    return OpenModeless(module, templateId);
}

WindowHandle CWindow::OpenModeless(ModuleHandle module, int templateId) {
    if (hwnd) return hwnd;
    if (module) instance = module;
    // Set before creation because a handler may call Destroy as early as MsgInitDialog, and
    // Destroy chooses how to end the window by this flag.
    flags |= WindowFromTemplate;
    return CreateFromTemplate(templateId, parentHwnd, false);
}

intptr_t CWindow::DoModal(ModuleHandle module, int templateId, WindowHandle parent) {
    if (!IsGuiThread()) {
        intptr_t result = -1;
        // Runs this same method again on the GUI thread. The lambda may capture by reference
        // because the caller waits for it; a failed hand-over answers -1.
        if (SendToGui([&] { result = DoModal(module, templateId, parent); }) != 0) return -1;
        return result;
    }
    owner = nullptr;
    parentHwnd = parent;
    if (hwnd) return -1;
    flags |= WindowFromTemplate;
    if (module) instance = module;
    WindowHandle dialog = CreateFromTemplate(templateId, parent, true);
    // Also covers a missing template: the cast of a null window is null and the answer is -1.
    auto* modal = dynamic_cast<wxDialog*>(dialog);
    if (!modal) return -1;
    intptr_t result = 0;
    // The dialog may have been ended during MsgInitDialog; then the modal loop is skipped and the
    // recorded result stands.
    if (!IsDialogEnded(dialog, &result)) {
        int shown = modal->ShowModal();
        // The recorded result goes first; ShowModal's own value serves only when none was
        // recorded.
        if (!IsDialogEnded(dialog, &result)) result = shown;
    }
    // The dialog goes now; its route unbinds this object if it is still bound.
    delete modal;
    return result;
}

WindowHandle CWindow::CreateFromTemplate(int templateId, WindowHandle parent, bool modal) {
    const DialogTemplate* dialog = instance ? instance->FindDialog(templateId) : nullptr;
    if (!dialog) return nullptr;
    WindowHandle window = BuildDialogWindow(*dialog, *instance, parent, modal);
    if (!window) return nullptr;
    AttachRoute(window, DialogProc, RouteKind::Dialog, modal);
    if (dialog->menu) SetWindowMenu(window, LoadMenuResource(instance, dialog->menu));
    // Sent with the controls, route and menu in place, so the object's handlers can already use
    // them.
    DialogProc(window, MsgInitDialog, 0, reinterpret_cast<intptr_t>(this));
    // Skipped when a handler ended the dialog during initialisation and hwnd no longer names this
    // window.
    if (hwnd == window) ApplyControlColors(*this, true);
    intptr_t ended = 0;
    // A modal dialog is left for ShowModal to show, and one that has already ended must not appear
    // at all.
    if (!modal && (dialog->style & StyleVisible) && !IsDialogEnded(window, &ended)) window->Show();
    if (dialog->style & StyleForeground) window->Raise();
    // Answered even when the dialog has ended, since DoModal still needs it to read the result and
    // delete it.
    return window;
}

// Answers 1 when a window was ended and 0 when there was none, so a second call does nothing.
int CWindow::Destroy() {
    if (!hwnd) return 0;
    WindowHandle window = hwnd;
    // The order matters: the table entry and the procedure go before the window is ended, so
    // messages sent while it ends do not reach the handlers.
    TheMatchTable().Remove(window);
    if (flags & WindowFromTemplate) {
        SetRouteProc(window, InertDialogProc);
        EndDialogWindow(window, 0);
    } else {
        SetRouteProc(window, DefaultWindowProc);
        DestroyWindowLater(window);
    }
    hwnd = nullptr;
    return 1;
}
