/*
 * Answers lookups in one shared XML document: callers load it, build an element path, move the
 * document's cursor there and read a text or number. The readers take no lock themselves, so the
 * caller must hold it around both the move and the read.
 */
#include "core/tools/codec_defs.h"

#include "core/prefs/pref_access.h"
#include "core/prefs/pref_values.h"
#include "kzcommon/value_utils.h"

CXML& CodecDefs() {
    static CXML document;
    return document;
}

int LoadCodecDefs(bool fromMemory, const char* source, size_t length) {
    if (!source) return -1;
    CXML& document = CodecDefs();
    // A reader holding this lock keeps its cursor position until it is done, as the new content is
    // read in only afterwards.
    CXMLLock lock(document);
    return fromMemory ? document.Read(source, length, "kzcodecs.xml") : document.Open(source);
}

std::string CodecEncoderPath(const char* toolName) {
    return std::string("/codecs/audio/encoder[@name=\"") + (toolName ? toolName : "") + "\"]";
}

std::string CodecMuxerPath(const char* toolName) {
    return std::string("/muxers/muxer[@name=\"") + (toolName ? toolName : "") + "\"]";
}

const char* GetXmlValueText(CXML& document) {
    if (const char* key = document.getAttribute("key")) return GetPrefString(key);
    const char* text = document.getNodeValue();
    return text ? text : "";
}

// A key with value 192, ratio 0.5 and offset 8 gives 104; the cast drops any fraction.
int GetXmlValueInt(CXML& document) {
    double ratio = document.getAttributeFloat("ratio", 1.0);
    double offset = document.getAttributeFloat("offset", 0.0);
    const char* key = document.getAttribute("key");
    if (!key) {
        const char* text = document.getNodeValue();
        return static_cast<int>(ParseLeadingDouble(text ? text : "") * ratio + offset);
    }
    // For a key, ratio 0 counts as 1; for plain text it leaves just the offset.
    if (ratio == 0.0) ratio = 1.0;
    const PrefNode* node = ThePrefs().Lookup(key);
    if (!node) return 0;
    if (node->type == PrefType::Int) return static_cast<int>(static_cast<double>(LoadInt(node)) * ratio + offset);
    if (node->type == PrefType::Float) return static_cast<int>(static_cast<double>(LoadFloat(node)) * ratio + offset);
    return 0;
}
