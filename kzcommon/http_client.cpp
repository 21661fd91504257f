/*
 * Runs one blocking libcurl transfer for each httpRequest and fills the caller's record with the
 * reply. The same record is the user pointer of the callbacks, which libcurl calls during
 * curl_easy_perform to gather body and headers and to poll for cancellation. A callback stops the
 * transfer through its return value, which comes back as an error code. httpInitReq goes first: it
 * sets libcurl up once per process and puts the record back to its defaults.
 */
#include "kzcommon/http_client.h"

#include "kzcommon/diagnostics.h"

#include <curl/curl.h>

#include <strings.h>

#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    // Global set-up is not thread-safe in every libcurl build, so threads starting together must
    // pass through one call.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    size_t bytes = size * count;
    // Tested before appending, so body never grows past maxBytes; exactly maxBytes still passes.
    if (request->body.size() + bytes > request->maxBytes) return 0;  // aborts the transfer
    request->body.append(data, bytes);
    return bytes;
}

// Each header line of the final reply; the headers of a redirect followed are dropped.
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    // Interim replies and a proxy's CONNECT reply open with a status line too, so their headers
    // are dropped as well.
    if (line.rfind("HTTP/", 0) == 0) {
        request->headers.clear();
        request->location.clear();
    }
    if (request->headers.size() + bytes > kMaxHeaderBytes) return 0;  // aborts the transfer
    request->headers += line;
    // Header names ignore case. For "Location: /next" the value starts at index 10 and stops
    // before the line end, giving "/next".
    if (line.size() > 9 && strncasecmp(line.c_str(), "Location:", 9) == 0) {
        size_t begin = line.find_first_not_of(" \t", 9);
        if (begin != std::string::npos) request->location = line.substr(begin, line.find_first_of("\r\n", begin) - begin);
    }
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* request = static_cast<HttpRequest*>(user);
    return request->cancel && request->cancel->load() ? 1 : 0;
}

}  // namespace

int httpInitReq(HttpRequest* request, const char* proxy) {
    if (!request) return -1;
    GlobalInit();
    *request = HttpRequest();
    if (proxy) request->proxy = proxy;
    return 0;
}

int httpRequest(HttpRequest* request, const char* url) {
    if (!request || !url || !*url) return -1;
    // Only reply fields are cleared; the settings stay, so a record can serve several requests.
    request->body.clear();
    request->length = 0;
    request->statusCode = 0;
    request->contentType.clear();
    request->location.clear();
    request->headers.clear();
    request->error.clear();

    CURL* curl = curl_easy_init();
    if (!curl) {
        request->error = "cannot create a transfer";
        return -1;
    }
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request->maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request->maxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request->timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request->connectTimeoutMs);
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, request);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, request);
    if (request->cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, request);
        // libcurl leaves the progress callback off by default; without this line cancel would not
        // be polled.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Velquarion");
    // An empty string turns proxies off, even one named in the environment; null would let the
    // environment decide.
    curl_easy_setopt(curl, CURLOPT_PROXY, request->proxy.c_str());

    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the handle and must be copied before the cleanup.
    if (type) request->contentType = type;
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        // libcurl may leave the buffer empty, in which case the general text for the code serves.
        // The partial body is dropped and statusCode stays 0.
        request->error = *errorText ? errorText : curl_easy_strerror(rc);
        request->body.clear();
        Diagnose("http: %s: %s", url, request->error.c_str());
        return -1;
    }
    request->statusCode = static_cast<int>(status);
    request->length = request->body.size();
    return 0;
}

// Gives the body's memory back; status, headers and settings remain.
void httpClean(HttpRequest* request) {
    if (!request) return;
    request->body.clear();
    request->body.shrink_to_fit();
    request->length = 0;
}
