// kz/benchmark/fileread, the read speed of one file, and kz/wmcodecs.xml,
// the codec list the Windows Media tool prints.
#include "server/report_handlers.h"

#include "core/files/read_speed.h"
#include "core/prefs/pref_access.h"
#include "kzcommon/value_utils.h"
#include "kzcommon/xml_text.h"
#include "server/tool_report.h"
#include "server/web_reply.h"

#include <string>

namespace {

constexpr int kWmToolTimeoutMs = 3000;
constexpr size_t kStylesheetLimit = 128;

}  // namespace

uint32_t HandleReadBenchmark(HttpRequestParam* p) {
    const char* file = QueryVar(p, "file");
    if (!file) return ReplyText(p, "No file specified");
    // Kilobytes per millisecond to megabytes per second.
    const double speed = MeasureReadSpeed(file, -1) * 1000.0 / 1024.0;
    return ReplyText(p, "Speed: " + FormatFixed(speed, 6) + " MB/s");
}

uint32_t HandleWmCodecsXml(HttpRequestParam* p) {
    const char* tool = GetPrefString("videoenc.wm.path");
    std::string output;
    if (!tool || !RunToolReport({tool}, false, kWmToolTimeoutMs, output)) return 0;
    std::string stylesheet = QueryVar(p, "xsl") ? QueryVar(p, "xsl") : "";
    if (stylesheet.size() > kStylesheetLimit) stylesheet.clear();
    std::string out;
    WriteXmlHeader(out, "utf-8", stylesheet.c_str());
    return ReplyHeapText(p, out + output, kContentTypeXml);
}
