// The codec definition document (kzcodecs.xml): the command templates,
// bitrate and sample-rate bounds and version queries of the command-line
// audio encoders ("/codecs/audio/encoder[@name=...]") and the multiplexer
// templates ("/muxers/muxer[@name=...]"), under one root element.
//
// The document has one cursor: a reader holds its lock (CXMLLock) from its
// first move to its last read.
#pragma once

#include "kzcommon/cxml.h"

#include <cstddef>
#include <string>

// The program's one codec definition document.
CXML& CodecDefs();
// Reads the document from a file, or with fromMemory from the text of that
// length; 0 when it was read, nonzero otherwise.
int LoadCodecDefs(bool fromMemory, const char* source, size_t length);

// The paths of an audio encoder's and of a multiplexer's element, by the tool's name.
std::string CodecEncoderPath(const char* toolName);
std::string CodecMuxerPath(const char* toolName);

// At the cursor: the text of the preference its "key" attribute names, else the element's text.
const char* GetXmlValueText(CXML& document);
// At the cursor: the element's number, or its key's int or float value, times
// "ratio" (default 1) plus "offset" (default 0), truncated; 0 for a key that
// names no number.
int GetXmlValueInt(CXML& document);
