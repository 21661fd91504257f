/*
 * Runs a document through a throwaway expat parser whose element callbacks count the nesting
 * depth, and turns the outcome into a fault value.
 */
#include "server/xmlrpc_document_check.h"

#include <expat.h>

#include <climits>

namespace {

struct DepthWalk {
    XML_Parser parser = nullptr;
    int depth = 0;
    bool tooDeep = false;
};

void OnStart(void* data, const XML_Char*, const XML_Char**) {
    auto* walk = static_cast<DepthWalk*>(data);
    // The root element is depth 1, so the 33rd nested level is the first one refused.
    if (++walk->depth > kMaxXmlRpcDepth) {
        walk->tooDeep = true;
        XML_StopParser(walk->parser, XML_FALSE);
    }
}

void OnEnd(void* data, const XML_Char*) { --static_cast<DepthWalk*>(data)->depth; }

}  // namespace

XmlRpcDocumentFault CheckXmlRpcDocument(const char* text, size_t length) {
    if (!text || length > INT_MAX) return XmlRpcDocumentFault::NotWellFormed;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return XmlRpcDocumentFault::NotWellFormed;
    DepthWalk walk;
    walk.parser = parser;
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    const XML_Status status = XML_Parse(parser, text, static_cast<int>(length), XML_TRUE);
    XML_ParserFree(parser);
    // Tested before the status, because stopping the parser makes XML_Parse report an error too,
    // which would read as NotWellFormed.
    if (walk.tooDeep) return XmlRpcDocumentFault::TooDeep;
    return status == XML_STATUS_OK ? XmlRpcDocumentFault::None : XmlRpcDocumentFault::NotWellFormed;
}
