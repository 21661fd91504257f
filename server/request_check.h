// Which requests the web interface answers: every HTTP request must name this
// machine in its Host header (a DNS name rebound to this machine must not
// reach it), and a request that changes something must come from the
// interface's own pages (no other site may make the user's browser send it).
#pragma once

#include "server/http_server.h"

#include <string_view>

// Whether a Host value ("name" or "name:port") names this machine: "localhost",
// an IPv4 or bracketed IPv6 literal, or this machine's host name (any case).
bool IsOwnHostName(std::string_view host);
// The connection's Host header names this machine; RTSP requests, which carry
// no Host, pass.
bool IsHostOfThisServer(const HttpConnection* connection);
// A state-changing request passes unless its Origin or Referer names another
// origin than its Host, or Sec-Fetch-Site says another site (or a sibling
// site: another port of this machine) sent it. Clients that send none of
// these (scripts, other programs) pass.
bool IsSameOriginRequest(const HttpConnection* connection);
// Whether the client connected over the loopback interface.
bool IsLoopbackClient(const HttpConnection* connection);
