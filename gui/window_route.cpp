/*
 * Turns toolkit events into numbered messages for a window's procedure, and keeps the state each
 * window needs for that in a route. AttachRoute stores the route and binds the event handlers;
 * each handler looks the route up again, packs the event and passes it to Deliver, whose answer
 * can let the toolkit's own handling follow. Messages sent by code go through SendWindowMessage
 * instead, and g_delivery tells DefaultWindowProc which of the two is under way. A route lives
 * until its window's destroy event, which also unbinds the window's object.
 */
#include "gui/window_route.h"

#include "gui/control_access.h"
#include "gui/cwindow.h"
#include "gui/gui_calls.h"
#include "gui/match_table.h"
#include "gui/menu.h"
#include "gui/resources.h"
#include "gui/tab_strip.h"
#include "gui/tray_icon.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <map>
#include <unordered_map>

namespace {

struct TipRect {
    Rect rect;
    wxString text;
};

// The tray callback keeps a bare pointer to its route, so a route must stay at one address for
// life; the map therefore owns it through a pointer.
struct WindowRoute {
    WindowHandle window = nullptr;
    WindowProcFn proc = nullptr;
    RouteKind kind = RouteKind::Window;
    bool modal = false;
    // Set by the first EndDialogWindow. A modal dialog can be ended and still exist, so this is
    // separate from destroying.
    bool ended = false;
    // Set once destruction has been asked for; it stops a second request and refuses new timers.
    bool destroying = false;
    intptr_t result = 0;
    int menuDepth = 0;
    std::map<uintptr_t, std::unique_ptr<wxTimer>> timers;
    std::unique_ptr<Menu> menu;
    // Borrowed: the table must outlive its use by this window.
    const AcceleratorTable* accelerators = nullptr;
    std::map<int, TipRect> tipRects;
    // The key in tipRects of the tip now set on the window, or -1 for none.
    int shownTip = -1;
    std::unique_ptr<CTrayIcon> tray;
};

// No lock guards this map. SendWindowMessage moves to the GUI thread before it looks up a route,
// and posted messages look theirs up there too.
std::unordered_map<WindowHandle, std::unique_ptr<WindowRoute>>& Routes() {
    static std::unordered_map<WindowHandle, std::unique_ptr<WindowRoute>> routes;
    return routes;
}

// The pointer is good only until EndRoute erases the entry. After a message that may have closed
// the window, look it up again.
WindowRoute* FindRoute(WindowHandle window) {
    auto& routes = Routes();
    auto it = routes.find(window);
    return it == routes.end() ? nullptr : it->second.get();
}

// The toolkit event being delivered, if any: DefaultWindowProc marks it for
// the toolkit's own handling instead of doing that handling itself.
struct Delivery {
    bool defaultWanted = false;
};
// Points at the Delivery on the stack of the innermost Deliver, or is null when no event is being
// delivered or code has sent a message directly.
Delivery* g_delivery = nullptr;

// Restores the previous value on leaving, so deliveries can nest: if a handler causes a second
// event, the inner mark is dropped and the outer event's mark is current again.
class DeliveryScope {
public:
    explicit DeliveryScope(Delivery* delivery) : saved_(g_delivery) { g_delivery = delivery; }
    ~DeliveryScope() { g_delivery = saved_; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    Delivery* saved_;
};

// Delivers one toolkit event as a message; true when the toolkit's own
// handling of the event should follow.
bool Deliver(WindowRoute& route, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Copied before the call, because the procedure may destroy the window and free the route;
    // after the call only the copy is read.
    const RouteKind kind = route.kind;
    WindowProcFn proc = route.proc;
    Delivery delivery;
    DeliveryScope scope(&delivery);
    intptr_t answer = proc(route.window, message, wParam, lParam);
    // A dialog asks for toolkit handling by answering 0. A plain window asks by reaching
    // DefaultWindowProc, since its 0 may be a real answer.
    return kind == RouteKind::Dialog ? answer == 0 : delivery.defaultWanted;
}

uint32_t MouseKeysOf(const wxMouseEvent& e) {
    // The flags add up: the left button with Shift held gives 0x01 | 0x04 = 0x05.
    uint32_t keys = 0;
    if (e.LeftIsDown()) keys |= MouseLeft;
    if (e.RightIsDown()) keys |= MouseRight;
    if (e.MiddleIsDown()) keys |= MouseMiddle;
    if (e.ShiftDown()) keys |= MouseShift;
    if (e.ControlDown()) keys |= MouseControl;
    return keys;
}

// The right and bottom edges are outside: a rectangle from 10 to 20 covers 10 to 19. Where
// rectangles overlap, the lowest tool id wins, since the map is walked in key order.
void UpdateTip(WindowRoute& route, const wxPoint& at) {
    int found = -1;
    for (const auto& [id, tip] : route.tipRects)
        if (at.x >= tip.rect.left && at.x < tip.rect.right && at.y >= tip.rect.top && at.y < tip.rect.bottom) {
            found = id;
            break;
        }
    // Most moves stay within one rectangle, and setting the tip again on each of them would
    // disturb the one showing.
    if (found == route.shownTip) return;
    route.shownTip = found;
    if (found < 0) route.window->UnsetToolTip();
    else route.window->SetToolTip(route.tipRects[found].text);
}

// Binds a handler that runs while the window has its route; once the route is
// gone the toolkit handles the event alone.
template <typename Event, typename Handler>
void OnEvent(WindowHandle window, const wxEventTypeTag<Event>& type, Handler handler) {
    // The handler captures the window and not its route, so an event that comes after EndRoute
    // finds nothing and is skipped.
    window->Bind(type, [window, handler](Event& e) {
        if (WindowRoute* route = FindRoute(window)) handler(*route, e);
        else e.Skip();
    });
}

void BindCommand(WindowHandle window, const wxEventTypeTag<wxCommandEvent>& type, uint16_t code) {
    OnEvent(window, type, [code](WindowRoute& route, wxCommandEvent& e) {
        auto* control = dynamic_cast<wxWindow*>(e.GetEventObject());
        // An event from the window itself, or from no child control, carries a null control, as a
        // menu command does.
        if (control == route.window || !control || control->IsTopLevel()) control = nullptr;
        // The command belongs to this window alone: it is not passed on to the parent.
        Deliver(route, MsgCommand, MakeWParam(static_cast<uint32_t>(e.GetId()), code),
                reinterpret_cast<intptr_t>(control));
    });
}

void BindNotify(WindowHandle window) {
    OnEvent(window, EVT_TAB_STRIP_CHANGED, [](WindowRoute& route, wxCommandEvent& e) {
        // The header lives on the stack, so it is valid only while the message is being handled.
        NotifyHeader header{dynamic_cast<wxWindow*>(e.GetEventObject()), e.GetId(), NotifyTabSelChange};
        Deliver(route, MsgNotify, static_cast<uintptr_t>(e.GetId()), reinterpret_cast<intptr_t>(&header));
    });
    OnEvent(window, wxEVT_TREE_SEL_CHANGED, [](WindowRoute& route, wxTreeEvent& e) {
        TreeNotify notify{{dynamic_cast<wxWindow*>(e.GetEventObject()), e.GetId(), NotifyTreeSelChanged},
                          e.GetItem().GetID(), wxGetMouseState().LeftIsDown(), {}};
        // The header is passed, but it is the first member of TreeNotify, so a handler that checks
        // the code can reach the item behind it.
        Deliver(route, MsgNotify, static_cast<uintptr_t>(e.GetId()), reinterpret_cast<intptr_t>(&notify.header));
    });
    OnEvent(window, wxEVT_TREE_ITEM_GETTOOLTIP, [](WindowRoute& route, wxTreeEvent& e) {
        TreeNotify notify{{dynamic_cast<wxWindow*>(e.GetEventObject()), e.GetId(), NotifyTreeGetInfoTip},
                          e.GetItem().GetID(), false, {}};
        Deliver(route, MsgNotify, static_cast<uintptr_t>(e.GetId()), reinterpret_cast<intptr_t>(&notify.header));
        // The handler answers by filling in tip; an empty one leaves the event without a text.
        if (!notify.tip.empty()) e.SetToolTip(wxString::FromUTF8(notify.tip));
    });
}

// The code goes in the low word and the position in the high word: a thumb drag at 50 gives 5 |
// (50 << 16) = 0x00320005. DispatchToSlot hands on the code alone, so a handler that needs the
// position must ask the control.
void BindScroll(WindowHandle window, const wxEventTypeTag<wxScrollEvent>& type, uint16_t code) {
    OnEvent(window, type, [code](WindowRoute& route, wxScrollEvent& e) {
        auto* control = dynamic_cast<wxWindow*>(e.GetEventObject());
        uint32_t message = e.GetOrientation() == wxVERTICAL ? MsgVScroll : MsgHScroll;
        Deliver(route, message, MakeWParam(code, static_cast<uint32_t>(e.GetPosition())),
                reinterpret_cast<intptr_t>(control));
    });
}

void BindMouse(WindowHandle window, const wxEventTypeTag<wxMouseEvent>& type, uint32_t message) {
    OnEvent(window, type, [message](WindowRoute& route, wxMouseEvent& e) {
        wxPoint at = e.GetPosition();
        // Done before delivery, while the route is certain to exist.
        if (message == MsgMouseMove) UpdateTip(route, at);
        uintptr_t keys = MouseKeysOf(e);
        // Leaving the window has no useful place or keys, so both parameters are 0.
        intptr_t place = message == MsgMouseLeave ? 0 : MakeLParam(at.x, at.y);
        if (Deliver(route, message, message == MsgMouseLeave ? 0 : keys, place)) e.Skip();
    });
}

// Sent ahead of MsgSize and MsgMove. It carries the outer rectangle, while MsgSize carries the
// client area; the record is valid only during the call.
void DeliverPlacement(WindowRoute& route) {
    WindowHandle w = route.window;
    wxRect r = w->GetRect();
    WindowPos pos{r.x, r.y, r.width, r.height};
    Deliver(route, MsgWindowPosChanged, 0, reinterpret_cast<intptr_t>(&pos));
}

// Stops the timers but keeps the objects, as this may run inside a timer's own handler.
void StopTimers(WindowRoute& route) {
    for (auto& [id, timer] : route.timers) timer->Stop();
}

// Unbinds the window's object and forgets the route; the window is being deleted.
void EndRoute(WindowHandle window) {
    // An accepted close has already removed the binding in the window procedure. This covers a
    // window deleted another way, for example along with its parent.
    if (CWindow* object = TheMatchTable().Find(window)) {
        TheMatchTable().Remove(window);
        // The object may have been given another window since, whose handle must stay.
        if (object->hwnd == window) object->hwnd = nullptr;
    }
    // Frees the route with its timers, menu and tray icon; any pointer to it is dead from here.
    Routes().erase(window);
}

void BindEvents(WindowHandle w) {
    BindCommand(w, wxEVT_BUTTON, CodeClicked);
    BindCommand(w, wxEVT_CHECKBOX, CodeClicked);
    BindCommand(w, wxEVT_RADIOBUTTON, CodeClicked);
    BindCommand(w, wxEVT_TOGGLEBUTTON, CodeClicked);
    OnEvent(w, wxEVT_MENU, [](WindowRoute& route, wxCommandEvent& e) {
        // The toolkit's menu id is mapped back to the program's command number. With a null
        // control, DispatchToSlot tries OnClicked and then OnMenuCommand.
        Deliver(route, MsgCommand, MakeWParam(static_cast<uint32_t>(CommandOfToolkitMenuId(e.GetId())), CodeClicked), 0);
    });
    BindCommand(w, wxEVT_CHOICE, CodeSelChange);
    BindCommand(w, wxEVT_COMBOBOX, CodeSelChange);
    BindCommand(w, wxEVT_LISTBOX, CodeSelChange);
    BindCommand(w, wxEVT_LISTBOX_DCLICK, CodeListDblClk);
    BindCommand(w, wxEVT_COMBOBOX_DROPDOWN, CodeComboDropDown);
    BindCommand(w, wxEVT_COMBOBOX_CLOSEUP, CodeComboCloseUp);
    BindNotify(w);
    OnEvent(w, wxEVT_TEXT, [](WindowRoute& route, wxCommandEvent& e) {
        auto* control = dynamic_cast<wxWindow*>(e.GetEventObject());
        // The two codes tell a combo's edit part from a plain edit field, though DispatchToSlot
        // sends both to OnEditChange.
        uint16_t code = ClassifyControl(control) == ControlClass::ComboEditable ? CodeComboEditUpdate : CodeEditChange;
        Deliver(route, MsgCommand, MakeWParam(static_cast<uint32_t>(e.GetId()), code),
                reinterpret_cast<intptr_t>(control));
    });

    BindScroll(w, wxEVT_SCROLL_TOP, ScrollTop);
    BindScroll(w, wxEVT_SCROLL_BOTTOM, ScrollBottom);
    BindScroll(w, wxEVT_SCROLL_LINEUP, ScrollLineUp);
    BindScroll(w, wxEVT_SCROLL_LINEDOWN, ScrollLineDown);
    BindScroll(w, wxEVT_SCROLL_PAGEUP, ScrollPageUp);
    BindScroll(w, wxEVT_SCROLL_PAGEDOWN, ScrollPageDown);
    BindScroll(w, wxEVT_SCROLL_THUMBTRACK, ScrollThumbTrack);
    BindScroll(w, wxEVT_SCROLL_THUMBRELEASE, ScrollThumbPosition);
    BindScroll(w, wxEVT_SCROLL_CHANGED, ScrollEnd);

    BindMouse(w, wxEVT_MOTION, MsgMouseMove);
    BindMouse(w, wxEVT_LEAVE_WINDOW, MsgMouseLeave);
    BindMouse(w, wxEVT_LEFT_DOWN, MsgLButtonDown);
    BindMouse(w, wxEVT_LEFT_UP, MsgLButtonUp);
    BindMouse(w, wxEVT_RIGHT_DOWN, MsgRButtonDown);
    BindMouse(w, wxEVT_RIGHT_UP, MsgRButtonUp);

    OnEvent(w, wxEVT_CLOSE_WINDOW, [](WindowRoute& route, wxCloseEvent& e) {
        // Copied because the route may be gone once the message has been delivered.
        WindowHandle window = route.window;
        if (Deliver(route, MsgClose, 0, 0)) {
            e.Skip();
            return;
        }
        // The procedure has ended the window, or refused to.
        WindowRoute* still = FindRoute(window);
        if (still && !still->ended && !still->destroying) {
            // A refusal counts only when the toolkit allows a veto; otherwise the window is
            // destroyed in spite of it.
            if (e.CanVeto()) e.Veto();
            else DestroyWindowLater(window);
        }
    });
    OnEvent(w, wxEVT_SHOW, [](WindowRoute& route, wxShowEvent& e) {
        Deliver(route, MsgShowWindow, e.IsShown() ? 1 : 0, 0);
        e.Skip();
    });
    OnEvent(w, wxEVT_SIZE, [](WindowRoute& route, wxSizeEvent& e) {
        DeliverPlacement(route);
        wxSize client = route.window->GetClientSize();
        // The client size is packed into two words: 800 by 600 gives 0x02580320, width in the low
        // word.
        Deliver(route, MsgSize, 0, MakeLParam(client.x, client.y));
        // Skipped whatever the handler says, so the toolkit still lays out the window's children.
        e.Skip();
    });
    OnEvent(w, wxEVT_MOVE, [](WindowRoute& route, wxMoveEvent& e) {
        DeliverPlacement(route);
        wxPoint at = route.window->GetPosition();
        Deliver(route, MsgMove, 0, MakeLParam(at.x, at.y));
        e.Skip();
    });
    OnEvent(w, wxEVT_PAINT, [](WindowRoute& route, wxPaintEvent& e) {
        if (Deliver(route, MsgPaint, 0, 0)) e.Skip();
    });
    OnEvent(w, wxEVT_ERASE_BACKGROUND, [](WindowRoute& route, wxEraseEvent& e) {
        if (Deliver(route, MsgEraseBkgnd, reinterpret_cast<uintptr_t>(e.GetDC()), 0)) e.Skip();
    });
    OnEvent(w, wxEVT_KEY_UP, [](WindowRoute& route, wxKeyEvent& e) {
        if (Deliver(route, MsgKeyUp, static_cast<uintptr_t>(VirtualKeyOf(e.GetKeyCode())), 0)) e.Skip();
    });
    OnEvent(w, wxEVT_TIMER, [](WindowRoute& route, wxTimerEvent& e) {
        // The event's id is the one given to SetWindowTimer.
        Deliver(route, MsgTimer, static_cast<uintptr_t>(e.GetId()), 0);
    });
    // A top-level window reports focus when it is activated; a child reports it when it receives
    // the keyboard focus.
    if (w->IsTopLevel()) {
        OnEvent(w, wxEVT_ACTIVATE, [](WindowRoute& route, wxActivateEvent& e) {
            if (e.GetActive()) Deliver(route, MsgSetFocus, 0, 0);
            e.Skip();
        });
        // This event reaches the top-level window before the focused control sees the key, so an
        // accelerator works wherever the focus is. A match returns without Skip and the control
        // never gets the key.
        OnEvent(w, wxEVT_CHAR_HOOK, [](WindowRoute& route, wxKeyEvent& e) {
            int modifiers = (e.RawControlDown() ? AccelControl : 0) | (e.ShiftDown() ? AccelShift : 0) |
                            (e.AltDown() ? AccelAlt : 0);
            if (int command = TranslateAccelerator(route.accelerators, modifiers, e.GetKeyCode())) {
                // CodeSelChange is the value 1 that marks accelerator commands, so this goes to
                // OnSelChange and not to OnMenuCommand.
                Deliver(route, MsgCommand, MakeWParam(static_cast<uint32_t>(command), CodeSelChange), 0);
                return;
            }
            // Escape in a dialog is its Cancel command, whether or not a Cancel button shows.
            if (route.kind == RouteKind::Dialog && e.GetKeyCode() == WXK_ESCAPE && !modifiers) {
                Deliver(route, MsgCommand, MakeWParam(IdCancel, CodeClicked), 0);
                return;
            }
            e.Skip();
        });
    } else {
        OnEvent(w, wxEVT_SET_FOCUS, [](WindowRoute& route, wxFocusEvent& e) {
            Deliver(route, MsgSetFocus, 0, 0);
            e.Skip();
        });
    }
    OnEvent(w, wxEVT_MENU_OPEN, [](WindowRoute& route, wxMenuEvent& e) {
        // Submenus open and close inside the first menu. Opening a menu and its submenu and
        // closing both takes the depth through 1, 2, 1, 0 and sends one enter and one exit
        // message.
        if (route.menuDepth++ == 0) Deliver(route, MsgEnterMenuLoop, 0, 0);
        e.Skip();
    });
    OnEvent(w, wxEVT_MENU_CLOSE, [](WindowRoute& route, wxMenuEvent& e) {
        // The test for a positive depth ignores a close without a matching open, which would
        // otherwise leave the count negative.
        if (route.menuDepth > 0 && --route.menuDepth == 0) Deliver(route, MsgExitMenuLoop, 0, 0);
        e.Skip();
    });
    OnEvent(w, wxEVT_DESTROY, [](WindowRoute& route, wxWindowDestroyEvent& e) {
        // Destroy events also travel up from child controls, so only the window's own may end the
        // route. The route is freed by this call and must not be used after it.
        if (e.GetEventObject() == route.window) EndRoute(route.window);
        e.Skip();
    });
}

}  // namespace

// Call this once per window: a second call would bind the handlers again, and a skipped event
// would be delivered twice. Use SetRouteProc to change the procedure. No creation message is sent
// from here.
void AttachRoute(WindowHandle window, WindowProcFn proc, RouteKind kind, bool modal) {
    auto route = std::make_unique<WindowRoute>();
    route->window = window;
    route->proc = proc;
    route->kind = kind;
    route->modal = modal;
    Routes()[window] = std::move(route);
    BindEvents(window);
}

bool HasRoute(WindowHandle window) { return FindRoute(window) != nullptr; }

void SetRouteProc(WindowHandle window, WindowProcFn proc) {
    if (WindowRoute* route = FindRoute(window)) route->proc = proc;
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!IsGuiThread()) {
        intptr_t answer = 0;
        // The function captures the locals by reference, so this relies on SendToGui finishing it
        // before returning. The window is checked on the GUI thread, as it may have gone
        // meanwhile; the answer is then 0.
        SendToGui([&] {
            if (HasRoute(window)) answer = SendWindowMessage(window, message, wParam, lParam);
        });
        return answer;
    }
    // Hides any event being delivered, so a default reached by this message is carried out by
    // DefaultWindowProc and not charged to the outer event.
    DeliveryScope direct(nullptr);
    WindowRoute* route = FindRoute(window);
    if (!route) return DefaultWindowProc(window, message, wParam, lParam);
    const RouteKind kind = route->kind;
    intptr_t answer = route->proc(window, message, wParam, lParam);
    // DialogProc leaves unhandled messages at 0 without calling DefaultWindowProc, so the default
    // for setting text is applied here.
    if (kind == RouteKind::Dialog && answer == 0 && message == MsgSetText)
        SetWindowText(window, reinterpret_cast<const char*>(lParam));
    return answer;
}

// The parameters are copied, but what they point to is not: a pointer in lParam must stay valid
// until the message runs. If the window has lost its route by then, the message is dropped.
int PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return PostToGui([=] {
        if (HasRoute(window)) SendWindowMessage(window, message, wParam, lParam);
    });
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t lParam) {
    // During an event the toolkit does the default work itself, so only the wish is recorded.
    // Acting here as well would do it twice.
    if (g_delivery) {
        g_delivery->defaultWanted = true;
        return 0;
    }
    switch (message) {
        case MsgSetText:
            SetWindowText(window, reinterpret_cast<const char*>(lParam));
            return 1;
        case MsgClose:
            DestroyWindowLater(window);
            return 0;
        default:
            return 0;
    }
}

// False when the window has no route. A repeated call replaces the result but does not end the
// dialog again.
bool EndDialogWindow(WindowHandle dialog, intptr_t result) {
    WindowRoute* route = FindRoute(dialog);
    if (!route) return false;
    route->result = result;
    if (route->ended) return true;
    route->ended = true;
    // A modeless dialog is destroyed here, while a modal one only leaves its loop and its window
    // remains. If that loop is not running, only the flag and result are kept, for IsDialogEnded
    // to report.
    if (!route->modal) {
        DestroyWindowLater(dialog);
    } else if (auto* modal = dynamic_cast<wxDialog*>(dialog); modal && modal->IsModal()) {
        modal->EndModal(static_cast<int>(result));
    }
    return true;
}

bool IsDialogEnded(WindowHandle dialog, intptr_t* result) {
    WindowRoute* route = FindRoute(dialog);
    if (!route || !route->ended) return false;
    if (result) *result = route->result;
    return true;
}

// Repeated calls do nothing while the route is marked. The window is hidden at once but deleted
// later, since the caller is often one of its own handlers.
void DestroyWindowLater(WindowHandle window) {
    if (!window) return;
    if (WindowRoute* route = FindRoute(window)) {
        if (route->destroying) return;
        route->destroying = true;
        StopTimers(*route);
    }
    window->Hide();
    // Top-level windows are deleted by the toolkit when it is idle.
    if (window->IsTopLevel()) {
        window->Destroy();
        return;
    }
    // The window may be deleted before the posted call runs, for instance with its parent; the
    // weak reference is then null and nothing is destroyed twice.
    wxWeakRef<wxWindow> alive(window);
    // A nonzero answer means the call was not posted, so the window is destroyed straight away.
    if (PostToGui([alive] {
            if (alive) alive.get()->Destroy();
        }) != 0)
        window->Destroy();
}

bool SetWindowTimer(WindowHandle window, uintptr_t id, int periodMs) {
    WindowRoute* route = FindRoute(window);
    if (!route || route->destroying) return false;
    // One timer is kept per id: setting an id again restarts the same timer with the new period.
    auto& timer = route->timers[id];
    if (!timer) timer = std::make_unique<wxTimer>(window, static_cast<int>(id));
    return timer->Start(periodMs);
}

bool KillWindowTimer(WindowHandle window, uintptr_t id) {
    WindowRoute* route = FindRoute(window);
    if (!route) return false;
    auto it = route->timers.find(id);
    if (it == route->timers.end() || !it->second->IsRunning()) return false;
    // Stopped, not deleted: a timer is often killed from its own handler. It goes with the window.
    it->second->Stop();
    return true;
}

void SetWindowMenu(WindowHandle window, std::unique_ptr<Menu> menu) {
    WindowRoute* route = FindRoute(window);
    if (!route) return;
    route->menu = std::move(menu);
    DrawMenuBar(window);
}

// The route keeps ownership; the pointer is good until SetWindowMenu replaces the menu or the
// route ends.
Menu* GetWindowMenu(WindowHandle window) {
    WindowRoute* route = FindRoute(window);
    return route ? route->menu.get() : nullptr;
}

// Builds the toolkit's bar anew from the route's menu, so changes to that menu show after this
// call. Only frames can have a bar; for other windows the menu is just stored.
void DrawMenuBar(WindowHandle window) {
    WindowRoute* route = FindRoute(window);
    auto* frame = dynamic_cast<wxFrame*>(window);
    if (!route || !frame) return;
    wxMenuBar* old = frame->GetMenuBar();
    frame->SetMenuBar(route->menu ? BuildToolkitMenuBar(*route->menu) : nullptr);
    // SetMenuBar detaches the old bar without deleting it, so it is freed here, after the frame
    // has let go of it.
    delete old;
}

void SetWindowAccelerators(WindowHandle window, const AcceleratorTable* table) {
    if (WindowRoute* route = FindRoute(window)) route->accelerators = table;
}

int TranslateAccelerator(const AcceleratorTable* table, int modifiers, int key) {
    if (!table) return 0;
    // Letters are compared as capitals: 'a' (97) becomes 97 - 32 = 65, 'A'. Table entries must
    // therefore use capitals.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    for (const AcceleratorEntry& entry : table->entries)
        if (entry.key == key && entry.modifiers == modifiers) return entry.command;
    return 0;
}

void SetTipRect(WindowHandle window, int toolId, const Rect& rect, const char* text) {
    WindowRoute* route = FindRoute(window);
    if (!route) return;
    route->tipRects[toolId] = TipRect{rect, wxString::FromUTF8(text ? text : "")};
    // Forgets the tip being shown, so the next move inside a rectangle sets its text again even if
    // the id is unchanged.
    route->shownTip = -1;
}

bool SetWindowTrayIcon(WindowHandle window, uint32_t operation, const char* tip, const char* balloonText,
                       const char* balloonTitle) {
    WindowRoute* route = FindRoute(window);
    if (!route) return false;
    // Deleting answers whether there was an icon to delete.
    if (operation == TrayDelete) {
        bool had = route->tray != nullptr;
        route->tray.reset();
        return had;
    }
    // Only TrayAdd creates the icon; TrayModify without one answers false. Adding when one exists
    // just updates it.
    if (operation == TrayAdd && !route->tray)
        route->tray = std::make_unique<CTrayIcon>([route](uint32_t mouseMessage) {
            Deliver(*route, MsgTrayIcon, 1, mouseMessage);
        });
    if (!route->tray) return false;
    return route->tray->Show(tip, balloonText, balloonTitle);
}

int VirtualKeyOf(int toolkitKey) {
    // The function keys are consecutive in both numberings: F5 gives 0x70 + 4 = 0x74.
    if (toolkitKey >= WXK_F1 && toolkitKey <= WXK_F24) return 0x70 + (toolkitKey - WXK_F1);
    if (toolkitKey >= 'a' && toolkitKey <= 'z') return toolkitKey - ('a' - 'A');
    switch (toolkitKey) {
        case WXK_DELETE: return 0x2E;
        case WXK_INSERT: return 0x2D;
        case WXK_HOME: return 0x24;
        case WXK_END: return 0x23;
        case WXK_PAGEUP: return 0x21;
        case WXK_PAGEDOWN: return 0x22;
        case WXK_LEFT: return 0x25;
        case WXK_UP: return 0x26;
        case WXK_RIGHT: return 0x27;
        case WXK_DOWN: return 0x28;
        case WXK_SHIFT: return 0x10;
        case WXK_CONTROL: return 0x11;
        case WXK_ALT: return 0x12;
        default: return toolkitKey;  // Return, Escape, Space, Back, Tab, letters and digits agree
    }
}
