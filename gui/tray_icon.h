// The tray icon of one window, with its balloon messages. Mouse actions on the
// icon are reported with the numbers of the mouse messages (MsgLButtonDown, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class wxTaskBarIcon;

class CTrayIcon {
public:
    using MouseHandler = std::function<void(uint32_t mouseMessage)>;

    explicit CTrayIcon(MouseHandler onMouse);
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the program icon with the tip (at most 127 characters) and, with a
    // balloon text, a balloon for 3 seconds (text up to 64 characters, title up
    // to 16). True when the desktop has a tray that took the icon.
    bool Show(const char* tip, const char* balloonText, const char* balloonTitle);

private:
    std::unique_ptr<wxTaskBarIcon> icon_;
};

// The program icon (image resource 106).
class wxIcon;
const wxIcon& ProgramIcon();
// The first maxChars characters of a UTF-8 text.
std::string TruncateUtf8(const char* text, size_t maxChars);
