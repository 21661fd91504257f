// The HTTP client: one GET at a time per request record, on libcurl.
// Only http and https are spoken, redirects are followed a few times, and
// every request has a time-out.
#pragma once

#include <cstddef>
#include <string>

struct HttpRequest {
    // Settings, filled by httpInitReq; a caller may change them before httpRequest.
    std::string proxy;             // "host:port", or empty for none
    long timeoutMs = 30000;        // the whole transfer
    long connectTimeoutMs = 10000;
    long maxRedirects = 5;
    size_t maxBytes = 64u << 20;   // a larger reply fails

    // The reply of the last httpRequest.
    std::string body;
    size_t length = 0;
    int statusCode = 0;
    std::string contentType;
    std::string error;  // why the last request failed
};

int httpInitReq(HttpRequest* request, const char* proxy);
// 0 when a reply was received (whatever its status), -1 when none arrived.
int httpRequest(HttpRequest* request, const char* url);
void httpClean(HttpRequest* request);
