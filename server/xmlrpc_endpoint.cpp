/*
 * Carries a posted XML-RPC call to the library and its answer back: the document is taken out of
 * the body, checked, parsed, run by the server object and serialised. A document that fails the
 * check, or a call with no server object to run it, still gets a fault response. The server object
 * and the methods registered from outside share one mutex. Those method rows outlive the server
 * object, so one created later gets them again.
 */
#include "server/xmlrpc_endpoint.h"

#include "server/http_request.h"
#include "server/web_reply.h"
#include "server/xmlrpc_document_check.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kPayloadField = "payload=";
constexpr std::string_view kCallEnd = "</methodCall>";

struct MethodRow {
    std::string name;
    XMLRPC_Callback method;
};

// The server object, and the methods registered from outside that every new
// one gets; the mutex guards both (the rows are added from the GUI thread).
struct XmlRpcState {
    std::mutex mutex;
    XMLRPC_SERVER server = nullptr;
    std::vector<MethodRow> extraMethods;
};

// Built on first use, so methods can be registered before the server object is created.
XmlRpcState& State() {
    static XmlRpcState state;
    return state;
}

// The document of a posted body: the body itself when it starts with '<';
// else the decoded "payload" form field up to the end of its call (later
// fields are dropped). None when the body is neither.
std::optional<std::string> PostedCall(const char* body, size_t length) {
    std::string_view text(body, length);
    if (text.starts_with('<')) return std::string(text);
    const size_t field = text.find(kPayloadField);
    if (field == std::string_view::npos) return std::nullopt;
    std::string document(text.substr(field + kPayloadField.size()));
    // Decoded in the string's own buffer, so the size is set again from the first NUL.
    UrlDecode(document.data());
    document.resize(std::strlen(document.c_str()));
    // Searched only after decoding, since a form may send the tag's brackets as %3C and %3E. With
    // "</methodCall>&x=1" at the end, "&x=1" is cut off.
    const size_t end = document.find(kCallEnd);
    if (end == std::string::npos) return std::nullopt;
    document.resize(end + kCallEnd.size());
    return document;
}

// The library's fault answer for a document it is not given.
XMLRPC_VALUE DocumentFault(XmlRpcDocumentFault fault) {
    if (fault == XmlRpcDocumentFault::TooDeep)
        return XMLRPC_UtilityCreateFault(xmlrpc_error_invalid_xmlrpc, "server error. values nested too deeply.");
    return XMLRPC_UtilityCreateFault(xmlrpc_error_parse_xml_syntax, xmlrpc_error_parse_xml_syntax_str);
}

// Runs the call: the response document (markup escaped, UTF-8, XML-RPC 1.0).
std::string AnswerCall(const std::string& document) {
    XMLRPC_REQUEST response = XMLRPC_RequestNew();
    XMLRPC_RequestSetRequestType(response, xmlrpc_request_response);
    STRUCT_XMLRPC_REQUEST_OUTPUT_OPTIONS output{};
    output.xml_elem_opts.verbosity = xml_elem_pretty;
    output.xml_elem_opts.escaping = xml_elem_markup_escaping;
    output.xml_elem_opts.encoding = "utf-8";
    output.version = xmlrpc_version_1_0;
    XMLRPC_RequestSetOutputOptions(response, &output);
    const XmlRpcDocumentFault fault = CheckXmlRpcDocument(document.c_str(), document.size());
    if (fault != XmlRpcDocumentFault::None) {
        XMLRPC_RequestSetData(response, DocumentFault(fault));
    } else {
        STRUCT_XMLRPC_REQUEST_INPUT_OPTIONS input{};
        input.xml_elem_opts.encoding = "utf-8";
        XMLRPC_REQUEST call = XMLRPC_REQUEST_FromXML(document.c_str(), static_cast<int>(document.size()), &input);
        {
            // Held for the whole method, so the server object cannot be destroyed under a running
            // call. The mutex is not recursive: a method that called RegisterXmlRpcMethod or
            // XmlRpcServerControl would deadlock.
            std::lock_guard<std::mutex> lock(State().mutex);
            XmlRpcState& state = State();
            XMLRPC_VALUE value = state.server && call ? XMLRPC_ServerCallMethod(state.server, call, nullptr)
                                                      : XMLRPC_UtilityCreateFault(xmlrpc_error_internal_server,
                                                                                  xmlrpc_error_internal_server_str);
            XMLRPC_RequestSetData(response, value);
        }
        // The 1 frees the parameter values too, so this has to come after the method has run.
        if (call) XMLRPC_RequestFree(call, 1);
    }
    int length = 0;
    char* text = XMLRPC_REQUEST_ToXML(response, &length);
    // Copied because the library's buffer is freed next. A failed serialisation gives an empty
    // answer.
    std::string answer = text ? std::string(text, static_cast<size_t>(length > 0 ? length : 0)) : std::string();
    XMLRPC_Free(text);
    XMLRPC_RequestFree(response, 1);
    return answer;
}

}  // namespace

uint32_t HandleXmlRpcRequest(HttpRequestParam* p) {
    const HttpConnection* c = p->connection;
    // Anything but a POST with a body returns 0, as does a body in which no call is found.
    if (!c || !(c->flags & kConnPost) || !c->body || c->bodyLength <= 0) return 0;
    if (!MayChangeState(p)) return kReplyForbidden;
    std::optional<std::string> document = PostedCall(c->body.get(), static_cast<size_t>(c->bodyLength));
    if (!document) return 0;
    return ReplyHeapText(p, AnswerCall(*document), kContentTypeXml);
}

int32_t XmlRpcServerControl(int32_t event, int32_t, HttpServer*) {
    XmlRpcState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A repeated event 0 keeps the existing server object, and event 1 without one does nothing.
    if (event == 0 && !state.server) {
        state.server = XMLRPC_ServerCreate();
        RegisterKzMethods(state.server);
        for (const MethodRow& row : state.extraMethods)
            XMLRPC_ServerRegisterMethod(state.server, row.name.c_str(), row.method);
    } else if (event == 1 && state.server) {
        XMLRPC_ServerDestroy(state.server);
        // Null lets a later event 0 create a new server object; calls in between are answered with
        // the internal server fault.
        state.server = nullptr;
    }
    return 0;
}

void RegisterXmlRpcMethod(const char* name, XMLRPC_Callback method) {
    if (!name || !method) return;
    XmlRpcState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Returning here leaves both the list and the current server object with the first method of
    // that name.
    for (const MethodRow& row : state.extraMethods)
        if (row.name == name) return;
    // The row is kept even when no server object exists; event 0 registers it then.
    state.extraMethods.push_back({name, method});
    if (state.server) XMLRPC_ServerRegisterMethod(state.server, name, method);
}
