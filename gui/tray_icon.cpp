/*
 * Puts the program icon in the desktop's tray and turns its mouse events into the program's own
 * message numbers for one handler. Show cuts its texts with TruncateUtf8 before they reach
 * wxWidgets.
 */
#include "gui/tray_icon.h"

#include "gui/resource_ids.h"
#include "gui/resources.h"
#include "gui/window_messages.h"

#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include <string>

const wxIcon& ProgramIcon() {
    // Built on the first call and kept, so the image must be registered by then; otherwise the
    // icon stays empty for good.
    static wxIcon icon = [] {
        wxIcon made;
        if (const ImageResource* image = ProgramModule().FindImage(IconProgram)) made = wxIcon(image->xpm);
        return made;
    }();
    return icon;
}

std::string TruncateUtf8(const char* text, size_t maxChars) {
    std::string s = text ? text : "";
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls between characters:
        // "aéb" with a limit of 2 returns the 3 bytes of "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars++ == maxChars) return s.substr(0, i);
    }
    return s;
}

CTrayIcon::CTrayIcon(MouseHandler onMouse) : icon_(std::make_unique<wxTaskBarIcon>()) {
    struct Link {
        const wxEventTypeTag<wxTaskBarIconEvent>& type;
        uint32_t message;
    };
    const Link links[] = {{wxEVT_TASKBAR_MOVE, MsgMouseMove},          {wxEVT_TASKBAR_LEFT_DOWN, MsgLButtonDown},
                          {wxEVT_TASKBAR_LEFT_UP, MsgLButtonUp},       {wxEVT_TASKBAR_LEFT_DCLICK, MsgLButtonDblClk},
                          {wxEVT_TASKBAR_RIGHT_DOWN, MsgRButtonDown}, {wxEVT_TASKBAR_RIGHT_UP, MsgRButtonUp}};
    // Each lambda copies the handler and its number, since links is gone once the constructor
    // returns.
    for (const Link& link : links)
        icon_->Bind(link.type, [onMouse, message = link.message](wxTaskBarIconEvent&) { onMouse(message); });
}

CTrayIcon::~CTrayIcon() {
    icon_->RemoveIcon();
}

bool CTrayIcon::Show(const char* tip, const char* balloonText, const char* balloonTitle) {
    if (!wxTaskBarIcon::IsAvailable()) return false;
    bool shown = icon_->SetIcon(wxBitmapBundle(ProgramIcon()), wxString::FromUTF8(TruncateUtf8(tip, 127)));
    if (shown && balloonText) {
        wxNotificationMessage balloon(wxString::FromUTF8(TruncateUtf8(balloonTitle, 16)),
                                      wxString::FromUTF8(TruncateUtf8(balloonText, 64)));
        balloon.Show(3);
    }
    return shown;
}
