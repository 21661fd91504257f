// What a proxy request asks for: /proxy/<URL-encoded address>/stream.<ext>,
// where the address may carry its own query with the proxy's settings. The
// source is an http or https address (a bare host name gets "http://"), or a
// regular local file when the client is on this machine; the cache file's
// name comes from the cleaned address and one of the four containers'
// extensions, so it always names a file directly inside the streaming folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The proxy's settings for its own task; 0 leaves a setting to the preferences.
struct ProxySettings {
    int32_t container = 0;  // "overall.container.format"
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    int32_t videoKbps = 0;
    int32_t audioKbps = 0;
    int32_t sampleRate = 0;
};

struct ProxyTarget {
    std::string source;     // what the task transcodes
    std::string cacheName;  // a plain file name: no separator, no leading dot
    int32_t contentType = 0;
    ProxySettings settings;
};

// Replaces each of & * , / : ; ? | \ and every control character from start
// on by '_', and each '.' that begins the text or follows another '.'.
void SanitizeCacheName(std::string& text, size_t start);
// The request's target from the path after "proxy" (query included); false
// when it is not a proxy request this program serves.
bool ParseProxyPath(std::string_view path, bool localClient, ProxyTarget& target);
