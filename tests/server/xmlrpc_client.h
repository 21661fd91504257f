// A raw XML-RPC client for tests: calls are posted as bytes, answers read
// back as "type:text" by pugixml, the way a client would see them.
#pragma once

#include "tests/support/raw_http_client.h"

#include <pugixml.hpp>

#include <initializer_list>
#include <string>

// "<methodCall>" of the method with the given parameter values ("<int>1</int>", ...).
inline std::string XmlRpcCall(const std::string& method, std::initializer_list<std::string> params = {}) {
    std::string call = "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName><params>";
    for (const std::string& value : params) call += "<param><value>" + value + "</value></param>";
    return call + "</params></methodCall>";
}

// A value as "type:text"; a struct as "struct:{name=type:text;...}".
inline std::string XmlRpcValueText(pugi::xml_node value) {
    pugi::xml_node typed = value.first_child();
    if (!typed || typed.type() == pugi::node_pcdata) return std::string("string:") + value.text().get();
    std::string name = typed.name();
    if (name == "array") {
        std::string text = "array:[";
        for (pugi::xml_node item : typed.child("data").children("value")) text += XmlRpcValueText(item) + ",";
        return text + "]";
    }
    if (name != "struct") return name + ":" + typed.text().get();
    std::string text = "struct:{";
    for (pugi::xml_node member : typed.children("member"))
        text += std::string(member.child_value("name")) + "=" + XmlRpcValueText(member.child("value")) + ";";
    return text + "}";
}

// The answer of a reply: its value, "none" for an empty answer, "fault:CODE",
// "malformed" when it does not parse, "status:N" for another HTTP status.
inline std::string XmlRpcAnswer(const RawReply& reply) {
    if (reply.status != 200) return "status:" + std::to_string(reply.status);
    pugi::xml_document document;
    if (!document.load_string(reply.body.c_str())) return "malformed";
    pugi::xml_node response = document.child("methodResponse");
    if (pugi::xml_node fault = response.child("fault")) {
        for (pugi::xml_node member : fault.child("value").child("struct").children("member"))
            if (std::string(member.child_value("name")) == "faultCode")
                return std::string("fault:") + member.child("value").child_value("int");
        return "fault:";
    }
    pugi::xml_node value = response.child("params").child("param").child("value");
    return value ? XmlRpcValueText(value) : "none";
}

// One call on a new connection to the main server's endpoint.
inline RawReply PostXmlRpc(int port, const std::string& body, const std::string& extraHeaders = "") {
    return FetchOnce(port, "POST /xmlrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\n" + extraHeaders + "\r\n" + body);
}
