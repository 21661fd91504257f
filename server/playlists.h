// M3U playlists of the queue: "playlist.m3u" of the streaming server names
// each task by its live item address, "kz/queue.m3u" of the main server by
// its source path. No text of a tag or path carries a line break into the
// list (one would add entries).
#pragma once

#include "server/http_server.h"

#include <string>

// The streaming server's list; with "overall.streaming.transcoding" on, each
// entry is named by a job prepared for a copy of its task.
uint32_t ServeMediaPlaylist(HttpRequestParam* param);
// The main server's list; "#EXTINF:" only for tasks of known duration.
uint32_t ServeQueuePlaylist(HttpRequestParam* param);

// The text with CR and LF (and the other control characters) as spaces.
std::string PlaylistLineText(const std::string& text);
