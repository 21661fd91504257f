// How a toolkit window reaches the window model. Every window the framework
// makes gets a route: its toolkit events become messages for its window
// procedure (a click is a command message with code 0, a selection code 1, a
// text change 0x300, a released track bar a scroll message with code 8, the
// close box a close message, ...), and the route keeps what the model holds
// per window: its timers, menu, accelerators, tool-tip areas and tray icon,
// and how a dialog ended. A route ends with its window; the window's binding in
// the match table goes with it.
//
// Everything here runs on the GUI thread, except SendWindowMessage and
// PostWindowMessage, which any thread may call.
#pragma once

#include "gui/window_messages.h"

#include <memory>

struct AcceleratorTable;
struct Menu;

enum class RouteKind {
    Dialog,  // made from a template; answers TRUE (1) when it handled a message
    Window,  // a framework window; calls DefaultWindowProc for what it leaves
};

// Gives the window a route to proc and binds the window's events to it.
void AttachRoute(WindowHandle window, WindowProcFn proc, RouteKind kind, bool modal);
bool HasRoute(WindowHandle window);
// Replaces the window's procedure (a window being destroyed gets one that handles nothing).
void SetRouteProc(WindowHandle window, WindowProcFn proc);

// Runs the window's procedure on the GUI thread and answers its result; from
// another thread the call is sent to the GUI thread, and windows that no longer
// exist answer 0. A window without a route gets the default handling.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues the message for the window; it is dropped when the window is gone by then.
int PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The default handling: sets the text for MsgSetText and ends the window for
// MsgClose; while a toolkit event is being delivered it leaves the event to
// the toolkit's own handling instead.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Ends a dialog with a result: a modal one leaves its loop, a modeless one is
// destroyed (a closed dialog leaves no hidden window behind). Ending it again
// only replaces the result. False for a window without a route.
bool EndDialogWindow(WindowHandle dialog, intptr_t result);
// Whether the dialog was ended, and with what.
bool IsDialogEnded(WindowHandle dialog, intptr_t* result);
// Hides the window and deletes it once the toolkit is back in its event loop,
// so a window may end itself from its own handlers.
void DestroyWindowLater(WindowHandle window);

// Timers send MsgTimer with their id every period; setting an id again restarts it.
bool SetWindowTimer(WindowHandle window, uintptr_t id, int periodMs);
bool KillWindowTimer(WindowHandle window, uintptr_t id);

// The window's menu; on a frame it is shown as the menu bar (again after
// changes, with DrawMenuBar).
void SetWindowMenu(WindowHandle window, std::unique_ptr<Menu> menu);
Menu* GetWindowMenu(WindowHandle window);
void DrawMenuBar(WindowHandle window);

// Keys of the table become command messages with code 1 while the window (or
// one of its controls) has the keyboard.
void SetWindowAccelerators(WindowHandle window, const AcceleratorTable* table);
// The command of the entry for exactly these modifiers (AccelModifier bits) and key; 0 when none.
int TranslateAccelerator(const AcceleratorTable* table, int modifiers, int key);

// A tool tip shown while the mouse is over a rectangle of the window; the same
// tool id replaces the earlier rectangle.
void SetTipRect(WindowHandle window, int toolId, const Rect& rect, const char* text);

// The window's tray icon (one per window). True when the desktop took it.
bool SetWindowTrayIcon(WindowHandle window, uint32_t operation, const char* tip, const char* balloonText,
                       const char* balloonTitle);

// The key numbers that MsgKeyUp carries for the toolkit's key codes.
int VirtualKeyOf(int toolkitKey);
