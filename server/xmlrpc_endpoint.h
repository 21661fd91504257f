// The XML-RPC endpoint of the main server ("xmlrpc", the table's first row):
// a posted call, raw or as the "payload" field of a form, goes to the
// xmlrpc-epi server object, and its serialised answer goes back as text/xml.
// Every call may change the program's state, so a request another site made
// a browser send is refused (403) before its body is read. The methods run on
// the main server's thread, one at a time.
#pragma once

#include "server/http_server.h"

#include <xmlrpc-epi/xmlrpc.h>

uint32_t HandleXmlRpcRequest(HttpRequestParam* param);
// The row's control: event 0 makes the server object with the "kz." methods
// and every method registered so far, event 1 destroys it. Always 0.
int32_t XmlRpcServerControl(int32_t event, int32_t reserved, HttpServer* server);
// Adds a method to every server object from now on, and to the current one
// when it exists: a restart of the HTTP server keeps it. A name registered
// before keeps its first method.
void RegisterXmlRpcMethod(const char* name, XMLRPC_Callback method);

// The "kz." methods (queue, preferences, progress, player options).
void RegisterKzMethods(XMLRPC_SERVER server);
// The "ui." methods, which reach the windows through the web interface's hooks.
void RegisterUiRpcMethods();
