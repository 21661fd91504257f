// CDlgRemote: option page 11 (dialog 297), live streaming of queue items by
// the streaming server: the address players reach this computer by, where
// the server listens, the protocol and the RTP destination, and the
// playlist address a network player opens.
#pragma once

#include "gui/option_tab.h"

#include <string>

enum RemotePageId : int {
    DialogRemote = 297,
    RemoteListenList = 1254,
    RemoteWebPortText = 1255,
    RemoteAddressEdit = 1256,
    RemoteDestinationEdit = 1257,
    RemoteProtocolList = 1258,
    RemoteAudioPortEdit = 1259,
    RemoteVideoPortEdit = 1260,
    RemoteShowUrlButton = 1272,
    RemoteOpenPlaylistButton = 1273,
    RemoteAdvancedButton = 1274,
};

// The address a player opens for the protocol (0 RTSP, 1 HTTP) at the host
// and port, at most 63 characters; "" for any other protocol.
std::string PlaylistAddress(int protocol, const char* host, int port);

class CDlgRemote final : public COptionTab {
public:
    CDlgRemote();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;
    bool OnCommand(int id) override;

private:
    void OpenPlaylist();
};
