/*
 * Appends XML pieces to a string the caller owns and never clears it, so the order of calls is the
 * order of the document.
 */
#include "kzcommon/xml_text.h"

void WriteXmlHeader(std::string& out, const char* encoding, const char* stylesheet) {
    out += "<?xml version=\"1.0\" encoding=\"";
    // A null or empty encoding becomes utf-8.
    WriteXmlEscaped(out, encoding && *encoding ? encoding : "utf-8");
    out += "\"?>\n";
    if (stylesheet && *stylesheet) {
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"";
        WriteXmlEscaped(out, stylesheet);
        out += "\"?>\n";
    }
}

void WriteXmlString(std::string& out, std::string_view markup) { out.append(markup); }

void WriteXmlEscaped(std::string& out, std::string_view text) {
    // Each input character is handled once, so the ampersands written here stay as they are, but
    // text that is already escaped gets escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    WriteXmlEscaped(out, text);
    return out;
}
