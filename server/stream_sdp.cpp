// The session description of the streaming server's current audio and video
// settings ("play.sdp").
#include "server/streaming_handlers.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "kzcommon/value_utils.h"
#include "server/web_reply.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kContentTypeSdp = 24;

// The RTP encoding name of the audio format's item text.
const char* AudioEncodingName() {
    // Works on the item's text, not its number. MP2 and MP3 share one RTP name, any text
    // containing "AAC" counts as AAC, and a missing text gives the general name.
    const char* format = GetPrefEnumText("overall.audio.format", GetPrefInt("overall.audio.format"));
    if (!format) return "GENERIC";
    if (!std::strcmp(format, "MP3") || !std::strcmp(format, "MP2")) return "MPA";
    return std::strstr(format, "AAC") ? "MPEG4-GENERIC" : "GENERIC";
}

}  // namespace

// With controlLines each medium gets a path of its own by which a client can address it; ServeSdp
// asks for none.
std::string BuildSdp(HttpRequestParam* param, bool controlLines) {
    const std::string request = param->connection ? param->connection->path : std::string();
    // The query is cut off so that it does not land inside the control paths: "play.sdp?x=1" leads
    // to "/play.sdp/audio".
    const std::string path = "/" + request.substr(0, request.find('?'));
    std::string sdp = "v=0\r\n";
    sdp += std::string("o=- 0 0 IN IP4 ") + GetPrefString("overall.streaming.ip") + "\r\n";
    sdp += "s=No Name\r\n";
    // Names the client's address as the place the media goes to, while the "o=" line above carries
    // the server's configured one.
    sdp += "c=IN IP4 " + ClientAddressText(param) + "\r\n";
    sdp += "t=0 0\r\n";
    sdp += "a=tool:velquarion\r\n";
    if (GetPrefInt("overall.audio.enabled")) {
        // The payload number must be the same here and in the "a=rtpmap" line, which is how a
        // player ties the encoding to the stream. Video does this with 96.
        sdp += "m=audio " + FormatInt(GetPrefInt("overall.streaming.audioPort")) + " RTP/AVP 95\r\n";
        if (controlLines) sdp += "a=control:" + path + "/audio\r\n";
        sdp += std::string("a=rtpmap:95 ") + AudioEncodingName() + "/44100/2\r\n";
    }
    if (GetPrefInt("overall.video.enabled")) {
        sdp += "m=video " + FormatInt(GetPrefInt("overall.streaming.videoPort")) + " RTP/AVP 96\r\n";
        if (controlLines) sdp += "a=control:" + path + "/video\r\n";
        // Formats without a case keep their "m=video" line but get no encoding line.
        switch (GetPrefInt("overall.video.format")) {
            case 0: sdp += "a=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"; break;
            case 2:
            case 5: sdp += "a=rtpmap:96 MP4V-ES/90000\r\na=fmtp:96 profile-level-id=1\r\n"; break;
            default: break;
        }
    }
    sdp += "b=AS:0\r\n";
    return sdp;
}

uint32_t ServeSdp(HttpRequestParam* param) {
    // Outside streaming mode, or for anything but a GET, it returns 0 and builds no description.
    if (GetEngineHost().taskMode != static_cast<int32_t>(TaskMode::Streaming)) return 0;
    if (!param->connection || !(param->connection->flags & kConnGet)) return 0;
    return ReplyText(param, BuildSdp(param, false), kContentTypeSdp);
}
