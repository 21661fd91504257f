// Writing XML replies by hand: the declaration, raw markup and escaped text.
#pragma once

#include <string>
#include <string_view>

// '<?xml version="1.0" encoding="..."?>' and, for a non-empty stylesheet, an
// xml-stylesheet instruction naming it (escaped).
void WriteXmlHeader(std::string& out, const char* encoding, const char* stylesheet = nullptr);
// Appends markup as it stands.
void WriteXmlString(std::string& out, std::string_view markup);
// Appends text with &, <, >, " and ' escaped, so it can stand in content or an attribute.
void WriteXmlEscaped(std::string& out, std::string_view text);
std::string XmlEscape(std::string_view text);
