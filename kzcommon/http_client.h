// The HTTP client: one GET at a time per request record, on libcurl.
// Only http and https are spoken, redirects are followed a few times (or
// handed back to the caller), and every request has a time-out.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

constexpr size_t kMaxHeaderBytes = 16u << 10;

struct HttpRequest {
    // Settings, filled by httpInitReq; a caller may change them before httpRequest.
    std::string proxy;             // "host:port", or empty for none
    long timeoutMs = 30000;        // the whole transfer
    long connectTimeoutMs = 10000;
    long maxRedirects = 5;         // 0: a redirect is the reply, its Location in `location`
    size_t maxBytes = 64u << 20;   // a larger reply fails
    // When set, a transfer under way ends (as a failed request) soon after it turns true.
    const std::atomic<bool>* cancel = nullptr;

    // The reply of the last httpRequest.
    std::string body;
    size_t length = 0;
    int statusCode = 0;
    std::string contentType;
    std::string location;  // the Location header as sent, when there was one
    std::string headers;   // the header lines of the last reply, at most kMaxHeaderBytes
    std::string error;     // why the last request failed
};

int httpInitReq(HttpRequest* request, const char* proxy);
// 0 when a reply was received (whatever its status), -1 when none arrived.
int httpRequest(HttpRequest* request, const char* url);
void httpClean(HttpRequest* request);
