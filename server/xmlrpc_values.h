// Reading a call's parameters and making result values for the XML-RPC
// methods. Every text a result carries passes XmlSafeText first: Linux names
// may hold any byte, and a client must never get a document it cannot parse.
#pragma once

#include <xmlrpc-epi/xmlrpc.h>

#include <string>
#include <string_view>

// The n-th parameter (from 0), or null when the call has fewer.
XMLRPC_VALUE XmlRpcParam(XMLRPC_REQUEST request, int n);
// An int (or boolean) parameter; absent (or of another type): the fallback.
int XmlRpcIntParam(XMLRPC_REQUEST request, int n, int absent);
// A string parameter; null when absent or of another type.
const char* XmlRpcStringParam(XMLRPC_REQUEST request, int n);

// The text as valid UTF-8 holding only characters XML 1.0 allows: every byte
// of a broken sequence and every character XML forbids becomes U+FFFD.
std::string XmlSafeText(std::string_view text);

// Result values; a null id gives an unnamed value.
XMLRPC_VALUE XmlRpcString(const char* id, std::string_view text);
XMLRPC_VALUE XmlRpcBool(bool value);
