// The two window procedures and the dispatch of messages to the handlers.
#include "gui/control_access.h"
#include "gui/cwindow.h"
#include "gui/match_table.h"
#include "gui/window_route.h"

#include <wx/msgdlg.h>

namespace {

// Reported when a closing window is missing from the table: the binding was
// lost, which is a fault of the program.
void ReportLostBinding(bool dialog) {
    wxString text = dialog ? "Invalid window handle. Please report this bug to the author <bugs@velquarion.invalid>."
                           : "Invalid window handle";
    wxMessageBox(text, wxEmptyString, wxOK | (dialog ? wxICON_INFORMATION : 0), nullptr);
}

// Scroll messages carry their control in lParam; a null control gives id 0.
int ControlIdOf(intptr_t control) {
    auto* window = reinterpret_cast<WindowHandle>(control);
    return window ? window->GetId() : 0;
}

}  // namespace

// Unpacks one message into a call of the object's handler; true means the handler took it.
// messageResult is cleared first, so an answer left by an earlier message cannot be returned for
// this one.
bool DispatchToSlot(CWindow* object, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    object->messageResult = 0;
    auto control = reinterpret_cast<WindowHandle>(lParam);
    switch (message) {
        case MsgShowWindow: return object->OnShowWindow(wParam != 0);
        case MsgSize: return object->OnSize(static_cast<int>(LowWord(static_cast<uintptr_t>(lParam))),
                                            static_cast<int>(HighWord(static_cast<uintptr_t>(lParam))));
        case MsgMove: return object->OnMove(lParam);
        case MsgWindowPosChanged: return object->OnWindowPosChanged(reinterpret_cast<const WindowPos*>(lParam));
        case MsgHScroll:
        case MsgVScroll: return object->OnScroll(ControlIdOf(lParam), static_cast<int>(LowWord(wParam)));
        case MsgCommand: {
            int id = static_cast<int>(LowWord(wParam));
            int code = static_cast<int>(HighWord(wParam));
            switch (code) {
                case CodeClicked:
                    // A click is offered as a control's click first and becomes a menu command
                    // only when that is refused. Accelerators come with CodeSelChange instead and
                    // so reach OnSelChange.
                    if (object->OnClicked(id, code, control)) return true;
                    return object->OnMenuCommand(id);
                case CodeSelChange: return object->OnSelChange(id, code, control);
                case CodeComboEditUpdate:
                case CodeEditChange: return object->OnEditChange(id, code, control);
                default: return object->OnCommandCode(id, code, control);
            }
        }
        case MsgKeyUp: return object->OnKeyUp(static_cast<int>(wParam));
        case MsgNotify: return object->OnNotify(reinterpret_cast<const NotifyHeader*>(lParam));
        case MsgPaint: return object->OnPaint();
        case MsgEraseBkgnd: return object->OnEraseBkgnd(reinterpret_cast<wxDC*>(wParam));
        case MsgCtlColorEdit:
        case MsgCtlColorListBox:
        case MsgCtlColorButton:
        case MsgCtlColorDialog:
        case MsgCtlColorScrollBar:
        case MsgCtlColorStatic: {
            // The colour messages and the ColorKind values run in the same order, so the kind is
            // an offset: MsgCtlColorStatic gives 0x138 - 0x133 + 1 = 6, ColorStatic. Adding a kind
            // must keep both runs in step.
            Brush brush = object->OnCtlColor(reinterpret_cast<wxDC*>(wParam),
                                             static_cast<int>(message - MsgCtlColorEdit) + ColorEdit);
            object->messageResult = reinterpret_cast<intptr_t>(brush);
            return brush != nullptr;
        }
        case MsgClose: return object->OnClose();
        case MsgMouseMove: return object->OnMouseMove(LowCoord(lParam), HighCoord(lParam), static_cast<uint32_t>(wParam));
        case MsgMouseLeave: return object->OnMouseLeave();
        case MsgLButtonUp:
        case MsgRButtonUp: return object->OnButtonUp(static_cast<uint32_t>(wParam), LowCoord(lParam), HighCoord(lParam));
        case MsgLButtonDown:
        case MsgRButtonDown:
            return object->OnButtonDown(static_cast<uint32_t>(wParam), LowCoord(lParam), HighCoord(lParam));
        case MsgTimer: return object->OnTimer(wParam);
        case MsgParentNotify: return object->OnParentNotify(static_cast<int>(LowWord(wParam)), lParam);
        case MsgSetFocus: return object->OnSetFocus();
        case MsgEnterMenuLoop: return object->OnEnterMenuLoop();
        case MsgExitMenuLoop: return object->OnExitMenuLoop();
        case MsgUser: return object->OnUser(wParam, lParam);
        case MsgApp: return object->OnTextCommand(wParam, lParam);
        case MsgTrayIcon:
            return object->OnTrayIcon(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        default:
            // This number is held by the object and known only at run time, so it cannot be a case
            // label.
            if (message == object->taskbarCreatedMessage) return object->OnRegisteredMessage(message, wParam, lParam);
            return false;
    }
}

// Answers 1 for a handled message and 0 for one left to the toolkit, which is how Deliver reads a
// dialog's answer. It does not call DefaultWindowProc itself.
intptr_t DialogProc(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    CMatchTable& table = TheMatchTable();
    CWindow* object = table.Count() > 0 ? table.Lookup(handle) : nullptr;
    if (!object) {
        // A handle without an object can only be bound by MsgInitDialog, whose lParam is the
        // object; other messages are answered 0 until then.
        if (message != MsgInitDialog) return 0;
        object = reinterpret_cast<CWindow*>(lParam);
        // The table entry and hwnd are set before OnInitDialog, so messages sent while the dialog
        // sets itself up already find their object.
        if (!object || !table.Add(handle, object)) return 0;
        object->hwnd = handle;
        object->OnInitDialog();
    }
    bool handled = DispatchToSlot(object, message, wParam, lParam);
    if (message == MsgInitDialog) return 0;
    if (message == MsgClose) {
        if (!handled) return 1;  // refused: the dialog stays open and bound
        // The owner is told while the dialog is still bound and its hwnd still set; the unbinding
        // follows.
        if (object->owner) object->owner->OnChildClosed();
        // The close message's lParam becomes the dialog's result. Both calls run before either
        // answer is tested, so a failed end still removes the binding.
        bool ended = EndDialogWindow(handle, lParam);
        bool removed = table.Remove(handle);
        if (!ended || !removed) ReportLostBinding(true);
        object->hwnd = nullptr;
        return 1;
    }
    return handled ? 1 : 0;
}

// Unlike DialogProc, this returns the handler's messageResult and passes unhandled messages to
// DefaultWindowProc, which is how Deliver learns that the toolkit should go on.
intptr_t WindowProc(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    CMatchTable& table = TheMatchTable();
    CWindow* object = table.Count() > 0 ? table.Lookup(handle) : nullptr;
    if (object) {
        bool handled = DispatchToSlot(object, message, wParam, lParam);
        if (message == MsgClose) {
            // A refused close skips DefaultWindowProc, which would destroy the window.
            if (!handled) return 0;
            if (object->owner) object->owner->OnChildClosed();
            // This marks the route as being destroyed; the toolkit's close handler reads that mark
            // afterwards to tell an accepted close from a refused one.
            DestroyWindowLater(handle);
            if (!table.Remove(handle)) ReportLostBinding(false);
            object->hwnd = nullptr;
            return 0;
        }
        if (handled) return object->messageResult;
        return DefaultWindowProc(handle, message, wParam, lParam);
    }
    // An unbound window accepts only MsgCreate, whose lParam points to CreateParams rather than to
    // the object itself; -1 reports failure.
    if (message != MsgCreate) return -1;
    auto* params = reinterpret_cast<const CreateParams*>(lParam);
    object = params ? params->object : nullptr;
    if (!object || !table.Add(handle, object)) return -1;
    object->hwnd = handle;
    // The result of OnInitDialog only decides whether default handling runs; creation answers 0
    // either way.
    if (!object->OnInitDialog()) DefaultWindowProc(handle, message, wParam, lParam);
    return 0;
}
