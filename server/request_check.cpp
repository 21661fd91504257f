/*
 * Decides from a connection's stored headers whether a request names this machine and whether it
 * comes from this server's own pages. Header values are cut to views of the connection's text, so
 * they must not outlive it. The host test drops the port before comparing names, while the origin
 * test compares the port as well. Nothing is kept between calls.
 */
#include "server/request_check.h"

#include <arpa/inet.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// A header value up to the end of its line, blanks trimmed; empty for none.
std::string_view HeaderText(const char* value) {
    if (!value) return {};
    std::string_view text(value, std::strcspn(value, "\r\n"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Views carry no terminating zero, so equal lengths are needed before strncasecmp may read that
// many characters.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The host part of "name:port", "[v6]:port" or "name".
std::string_view HostPart(std::string_view host) {
    // Handled before the split at the first colon, since an IPv6 literal contains colons itself.
    // "[v6]:80" gives "[v6]"; anything but a colon after the bracket gives an empty name.
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return {};
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return {};
        return host.substr(0, close + 1);
    }
    return host.substr(0, host.find(':'));
}

bool IsAddressLiteral(std::string_view name) {
    std::string text(name);
    unsigned char address[16];
    if (inet_pton(AF_INET, text.c_str(), address) == 1) return true;
    return text.size() > 2 && text.front() == '[' && text.back() == ']' &&
           inet_pton(AF_INET6, text.substr(1, text.size() - 2).c_str(), address) == 1;
}

bool IsMachineName(std::string_view name) {
    char own[256] = "";
    // One byte is held back because gethostname need not terminate a name it had to cut.
    if (gethostname(own, sizeof own - 1) != 0 || !own[0]) return false;
    std::string_view ownName(own);
    if (EqualNoCase(name, ownName)) return true;
    // The short name of a qualified host name.
    return EqualNoCase(name, ownName.substr(0, ownName.find('.')));
}

// "http://host:port" of an Origin or Referer: scheme and authority, without
// the path; empty when the text is not a web address.
std::string_view OriginOf(std::string_view address) {
    size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return {};
    size_t end = address.find_first_of("/?#", scheme + 3);
    return address.substr(0, end);
}

bool IsOwnOrigin(std::string_view origin, std::string_view host) {
    constexpr std::string_view kScheme = "http://";
    return origin.size() > kScheme.size() && EqualNoCase(origin.substr(0, kScheme.size()), kScheme) &&
           EqualNoCase(origin.substr(kScheme.size()), host);
}

}  // namespace

bool IsOwnHostName(std::string_view host) {
    std::string_view name = HostPart(host);
    if (name.empty()) return false;
    return EqualNoCase(name, "localhost") || IsAddressLiteral(name) || IsMachineName(name);
}

bool IsHostOfThisServer(const HttpConnection* c) {
    const char* lineEnd = std::strstr(c->buffer, "\r\n");
    // Looked for in the whole buffer but accepted only before the first line end, so the same
    // words in a later header do not count.
    const char* rtsp = std::strstr(c->buffer, " RTSP/1.");
    if (rtsp && lineEnd && rtsp < lineEnd) return true;
    return IsOwnHostName(HeaderText(c->host));
}

bool IsSameOriginRequest(const HttpConnection* c) {
    std::string_view host = HeaderText(c->host);
    std::string_view site = HeaderText(c->secFetchSite);
    if (EqualNoCase(site, "cross-site") || EqualNoCase(site, "same-site")) return false;
    // A header that is present must match; an absent one is passed over.
    if (c->origin && !IsOwnOrigin(HeaderText(c->origin), host)) return false;
    if (c->referer && !IsOwnOrigin(OriginOf(HeaderText(c->referer)), host)) return false;
    return true;
}

bool IsLoopbackClient(const HttpConnection* c) { return (c->clientAddress >> 24) == 127; }
