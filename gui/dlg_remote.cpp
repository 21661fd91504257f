/*
 * Edits the streaming settings and builds the playlist address that a player opens. The bindings
 * tie the fields to their preferences, and OnUpdate enables or greys them by task mode and
 * protocol. OpenPlaylist reads the stored values, has PlaylistAddress join them, lets the user
 * change the result in a prompt, and passes the confirmed text to OpenWithDesktop.
 */
#include "gui/dlg_remote.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "gui/dlg_main_base.h"
#include "gui/dlg_url.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "kzcommon/diagnostics.h"
#include "kzcommon/value_utils.h"

#include <wx/utils.h>

namespace {

// The address and protocol rows feed OpenPlaylist through the preferences, so it sees what has
// been stored, not what the controls currently show. The empty row ends the table.
ControlBinding g_bindings[] = {
    {.id = RemoteAddressEdit, .key = "overall.streaming.ip"},
    {.id = RemoteDestinationEdit, .key = "overall.streaming.dest"},
    {.id = RemoteListenList, .key = "overall.streaming.bindIP"},
    {.id = RemoteProtocolList, .key = "overall.streaming.protocol"},
    {.id = RemoteAudioPortEdit, .key = "overall.streaming.audioPort"},
    {.id = RemoteVideoPortEdit, .key = "overall.streaming.videoPort"},
    {},
};

constexpr int kProtocolRtsp = 0, kProtocolHttp = 1;
constexpr size_t kAddressCharacters = 63;
constexpr int kShowReportCommand = 40334;

const char* const kPlaylistMessage =
    "The following is the playlist URL you can load within player software (e.g. Winamp). Click OK to open it with "
    "the default application on the local end.";

// Hands the address to the desktop's opener, as an argument, never through a
// shell; only the kinds of address this page makes.
void OpenWithDesktop(const std::string& url) {
    // rfind with position 0 can match only at the start, so this is a prefix test, and it is
    // case-sensitive. It is needed here because the user can edit the text in the prompt before it
    // arrives.
    if (url.rfind("rtsp://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        Diagnose("gui: not a playlist address, not opened: %s", url.c_str());
        return;
    }
    wxString address = wxString::FromUTF8(url.c_str());
    // wxExecute expects an argument array that ends in null. The array only points into address,
    // which therefore has to outlive the call.
    const wchar_t* argv[] = {L"xdg-open", address.wc_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC);
}

}  // namespace

// The 63-character limit covers the whole address, and the cut is made at the end. For HTTP with a
// four-digit port, the scheme takes 7 characters, the port with its colon 5 and the path 13, which
// leaves 38 for the host; a longer host pushes the end of the path off. A null host counts as
// empty.
std::string PlaylistAddress(int protocol, const char* host, int port) {
    std::string address;
    switch (protocol) {
        case kProtocolRtsp: address = "rtsp://"; break;
        case kProtocolHttp: address = "http://"; break;
        default: return address;
    }
    address += std::string(host ? host : "") + ":" + FormatInt(port);
    address += protocol == kProtocolRtsp ? "/play.sdp" : "/playlist.m3u";
    return address.substr(0, kAddressCharacters);
}

CDlgRemote::CDlgRemote() {
    templateId = DialogRemote;
    title = "streaming";
}

ControlBinding* CDlgRemote::GetBindings() { return g_bindings; }

bool CDlgRemote::OnInit() {
    // The port the main server runs on, or the one it will take when it starts.
    const int port = GetEngineHost().httpPort;
    SetItemText(RemoteWebPortText, FormatInt(port ? port : GetPrefInt("overall.httpd.port")).c_str());
    return true;
}

void CDlgRemote::OnUpdate() {
    if (GetPrefInt("overall.task.mode") == static_cast<int>(TaskMode::Streaming)) {
        EnableItem(RemoteProtocolList, true);
        EnableItem(RemoteAddressEdit, true);
        EnableItem(RemoteOpenPlaylistButton, true);
        EnableItem(RemoteShowUrlButton, false);
        // The destination and the two ports are open for every protocol value except HTTP, whose
        // players fetch from the one address.
        const bool rtp = GetPrefInt("overall.streaming.protocol") != kProtocolHttp;
        for (int id : {RemoteDestinationEdit, RemoteAudioPortEdit, RemoteVideoPortEdit}) EnableItem(id, rtp);
        return;
    }
    for (int id : {RemoteProtocolList, RemoteAddressEdit, RemoteOpenPlaylistButton, RemoteDestinationEdit,
                   RemoteShowUrlButton})
        EnableItem(id, false);
}

bool CDlgRemote::OnSelChanged(int id) {
    if (id != RemoteListenList) return false;
    // The streaming server binds its address when it starts.
    SendHostEvent(HostEvent::InfoMessage, HostArg(GuiText("need_restart")));
    return true;
}

void CDlgRemote::OpenPlaylist() {
    const std::string address = PlaylistAddress(GetPrefInt("overall.streaming.protocol"),
                                                 GetPrefString("overall.streaming.ip"),
                                                 GetPrefInt("overall.streaming.port"));
    // An unknown protocol gives an empty address, and then no prompt appears.
    if (address.empty()) return;
    CDlgUrl prompt;
    // What gets opened is the text that comes back from the prompt, not the address built above.
    const std::string chosen = prompt.Prompt(hwnd, GuiText("open_playlist"), kPlaylistMessage, address.c_str());
    // Only OK opens it: the close box is no confirmation.
    if (prompt.confirmed && !chosen.empty()) OpenWithDesktop(chosen);
}

bool CDlgRemote::OnCommand(int id) {
    switch (id) {
        case RemoteShowUrlButton:
            // Without a main window the click does nothing, but it still counts as handled.
            if (CDlgMainBase* main = MainWindow()) main->OnMenuCommand(kShowReportCommand);
            return true;
        case RemoteOpenPlaylistButton: OpenPlaylist(); return true;
        case RemoteAdvancedButton: OpenSettingsPage("overall.streaming"); return true;
        default: return false;
    }
}
