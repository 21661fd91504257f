// The streaming server's URL table and its live items: a request for
// /MediaServer/VideoItems/<n>/<name> or /MediaServer/AudioItems/<n>/<name>
// transcodes queue item n (from 1) live in task mode 5 and streams what the
// encoder writes. Query variables with two dots set preferences (never the
// keys only the local user may change, and only for requests no other site
// sent); "fps", "ss" and "t" shape a video item. Anything the item cannot be
// made from is "not handled" (404).
#pragma once

#include "server/http_server.h"

#include <string>

// Adds the rows of the streaming server's table: "play.sdp", "proxy",
// "playlist.m3u" and the live items.
void RegisterStreamingHandlers(HttpServer* server);

uint32_t ServeVideoItem(HttpRequestParam* param);
uint32_t ServeAudioItem(HttpRequestParam* param);
// /proxy/<address>/stream.<ext> (server/proxy_stream.cpp).
uint32_t ServeProxyStream(HttpRequestParam* param);
// The session description of the current stream settings; lines end with
// CR LF, and with controlLines each medium names its control path.
std::string BuildSdp(HttpRequestParam* param, bool controlLines);
// "play.sdp": a GET in task mode 5 only.
uint32_t ServeSdp(HttpRequestParam* param);

// Forgets that the first item request decided about the container message
// (a new run of the program decides afresh).
void ResetContainerMessage();
