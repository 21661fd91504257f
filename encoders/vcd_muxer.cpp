#include "core/tools/codec_defs.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"

const char* CVCDImager::GetFormats() { return "MP2|PCM|MPEG1|MPEG2"; }
std::string CVCDImager::GetPath() { return PrefText("muxer.vcd.path"); }

// The whole command comes from the codec definitions' template of this multiplexer's name.
std::string CVCDImager::BuildCommand(TranscodeJob* job, const std::string&) {
    std::string command;
    {
        CXML& document = CodecDefs();
        CXMLLock lock(document);
        if (document.goToKey(CodecMuxerPath(name.c_str()).c_str()) && document.goChild())
            BuildCommandLine(job ? job->task : nullptr, document, command);
    }
    return Record(command);
}
