// The check a posted XML-RPC document passes before the library parses it.
// The library leaks what it had built when its parser fails, and converts
// nested values by recursion, so a deep enough body overflows the stack; the
// methods take scalars, so nothing legitimate comes near the depth limit.
#pragma once

#include <cstddef>

// Element nesting a call may reach (system.multiCall of scalar calls needs 14).
constexpr int kMaxXmlRpcDepth = 32;

enum class XmlRpcDocumentFault {
    None = 0,
    NotWellFormed,  // the XML parser refuses it
    TooDeep,        // elements nested deeper than kMaxXmlRpcDepth
};

// Parses the NUL-terminated text of that length with expat, as the library
// does (the document's own encoding, internal entities expanded), stopping at the first fault.
XmlRpcDocumentFault CheckXmlRpcDocument(const char* text, size_t length);
