// The system information pages: kz/sys.xml (the processor and the main
// board), kz/sysinfo.xml (the report of the program's own sysinfo script,
// made once per run) and kz/appinfo.xml (counts of the media components).
#include "server/report_handlers.h"

#include "core/engine/web_urls.h"
#include "core/host/engine_host.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "kzcommon/xml_text.h"
#include "platform/cpu_clock.h"
#include "server/http_request.h"
#include "server/sys_info.h"
#include "server/tool_report.h"
#include "server/web_reply.h"

#include <mutex>
#include <string>
#include <string_view>

namespace {

// HandleSysInfoScript keeps its cache locked while the script runs, so other requests for that
// page can wait about this long.
constexpr int kScriptTimeoutMs = 20000;

// Only the text is escaped. The name goes out as it is, so it must already be a valid element
// name.
void Element(std::string& out, const char* name, std::string_view text) {
    out.append("<").append(name).append(">");
    WriteXmlEscaped(out, text);
    out.append("</").append(name).append(">");
}

void Element(std::string& out, const char* name, long long value) { Element(out, name, FormatInt(value)); }

// An element only for a text the system told.
void KnownElement(std::string& out, const char* name, const std::string& text) {
    if (!text.empty()) Element(out, name, text);
}

// Appends one CPU element from the loaded figures plus a clock reading. Most optional figures are
// left out when zero, so a reader must treat a missing element as "not known".
void WriteCpu(std::string& out, const SysInfo& info) {
    const CpuInfo& cpu = info.cpu;
    const CpuDetails& d = info.details;
    const bool hyperThreading = d.HasFlag("ht");
    out += "<CPU>";
    Element(out, "Vendor", cpu.vendor);
    // Without a model name this repeats the text that NameString carries.
    Element(out, "Name", d.modelName.empty() ? cpu.name : d.modelName);
    // No code names here: the series follows from the name.
    Element(out, "Series", GetCpuCodeName(cpu.name, "", hyperThreading));
    Element(out, "NameString", cpu.name);
    Element(out, "Version", static_cast<long long>(d.signature));
    // A signature of 0 still gives a Version element, but family, model and stepping are dropped.
    if (d.signature != 0) {
        Element(out, "Family", cpu.family);
        Element(out, "Model", cpu.model);
        Element(out, "Stepping", cpu.stepping);
    }
    if (d.microcode > 0) Element(out, "MicroCode", d.microcode);
    Element(out, "Number", d.packages);
    Element(out, "Cores", cpu.cores);

    // Asked for on each request rather than taken from the loaded layer, and made signed for the
    // comparison with the nominal clock.
    const int32_t current = static_cast<int32_t>(MeasureCpuClock(0));
    out += "<Clocks>";
    Element(out, "Clock", current);
    out += "</Clocks>";
    if (d.nominalMHz > 0) {
        out += "<OriginalClocks>";
        Element(out, "Clock", d.nominalMHz);
        out += "</OriginalClocks>";
        // Whole percent, rounded down: 3300 against a nominal 3000 gives 300 * 100 / 3000, so
        // "10%", while 3010 gives "0%". The long long factor keeps the product from overflowing,
        // and the check above rules out a division by zero.
        if (current > d.nominalMHz)
            Element(out, "Overclock", FormatInt((current - d.nominalMHz) * 100LL / d.nominalMHz) + "%");
    }

    out += "<Cache>";
    // The order here is the order of the elements in the page.
    const std::pair<const char*, int32_t> caches[] = {
        {"L1I", d.l1InstructionKB}, {"L1D", d.l1DataKB}, {"L2", cpu.l2Cache}, {"L3", cpu.l3Cache}};
    for (const auto& [name, kb] : caches)
        if (kb > 0) Element(out, name, kb);
    out += "</Cache>";
    if (d.brandIndex > 0) Element(out, "BrandID", d.brandIndex);
    // 0 is a valid APIC id, so only a negative value means unknown, unlike the figures around it.
    if (d.apicId >= 0) Element(out, "APIC", d.apicId);
    if (d.logicalPerPackage > 1) Element(out, "HT", d.logicalPerPackage);

    // The one long mode flag is reported under two names: AA64 for AMD, IA32E for any other
    // vendor, never both.
    const bool longMode = d.HasFlag("lm");
    const bool amd = cpu.vendor == "AuthenticAMD";
    const std::pair<const char*, bool> features[] = {
        {"MMX", cpu.mmx != 0},         {"MMX2", cpu.mmx2 != 0},     {"SSE", cpu.sse != 0},
        {"SSE2", cpu.sse2 != 0},       {"SSE3", cpu.sse3 != 0},     {"SSSE3", cpu.ssse3 != 0},
        {"SSE4", cpu.sse4 != 0},       {"SSE4.1", cpu.sse41 != 0},  {"SSE4.2", cpu.sse42 != 0},
        {"AMD3DNow", cpu.amd3dnow != 0}, {"AMD3DNowEx", cpu.amd3dnowEx != 0},
        {"HyperThread", hyperThreading}, {"VT", d.HasFlag("vmx")},  {"AMDV", d.HasFlag("svm")},
        {"AA64", longMode && amd},     {"IA32E", longMode && !amd}, {"NX", d.HasFlag("nx")},
        {"DualCore", cpu.cores >= 2},  {"HyperThread", hyperThreading},
    };
    // HyperThread stands twice, first and last but one, where readers of the list expect it.
    out += "<Features>";
    // A present feature becomes an empty element such as <SSE2/>, and an absent one writes
    // nothing. DualCore therefore also shows for eight cores.
    for (const auto& [name, present] : features)
        if (present) out.append("<").append(name).append("/>");
    out += "</Features></CPU>";
}

// The MainBoard element is written even when all three texts are empty.
void WriteBoard(std::string& out, const CpuDetails& d) {
    out += "<MainBoard>";
    KnownElement(out, "Manufacturer", d.boardVendor);
    KnownElement(out, "Product", d.boardName);
    KnownElement(out, "Version", d.boardVersion);
    out += "</MainBoard>";
}

// The capture devices of one kind as Device elements.
void WriteCaptureDevices(std::string& out, const char* element, bool audio) {
    // Starts as an empty string, so the loop below has nothing to do if no names are written.
    char names[4096] = "";
    GetWebUrl(WebUrlCaptureDevices, audio ? "audio" : nullptr, names, sizeof names);
    out.append("<").append(element).append(">");
    std::string_view list(names);
    while (!list.empty()) {
        // The names are separated by '|', and empty ones are skipped: "A||B" gives the devices A
        // and B. Without a further bar, substr takes the rest and the list becomes empty, which
        // ends the loop.
        size_t bar = list.find('|');
        std::string_view name = list.substr(0, bar);
        if (!name.empty()) Element(out, "Device", name);
        list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
    }
    out.append("</").append(element).append(">");
}

// An empty text means no report has been made yet, so a failed run is not remembered.
struct ScriptCache {
    std::mutex mutex;
    std::string text;  // the first report, for the rest of the run
};

ScriptCache& TheScriptCache() {
    static ScriptCache cache;
    return cache;
}

}  // namespace

uint32_t HandleSysXml(HttpRequestParam* p) {
    SysInfo info;
    // Checked before anything is written: 0 means "not handled", and a later request tries the
    // load again.
    if (CopySysInfo(info) != 0) return 0;
    std::string out;
    WriteXmlHeader(out, "UTF-8", QueryVar(p, "xsl"));
    out += "<SysInfo>";
    WriteCpu(out, info);
    WriteBoard(out, info.details);
    WriteCaptureDevices(out, "VideoCaptureDevices", false);
    WriteCaptureDevices(out, "AudioCaptureDevices", true);
    out += "</SysInfo>";
    // A heap reply, because ReplyText would cut the document to the size of the request's buffer.
    return ReplyHeapText(p, out, kContentTypeXml);
}

// The lock is held through the run and the copy into the reply, so simultaneous first requests
// start one script and the others wait for its result. Once a report is cached, a request's "xsl"
// no longer has any effect.
uint32_t HandleSysInfoScript(HttpRequestParam* p) {
    ScriptCache& cache = TheScriptCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.text.empty()) {
        // The script is handed to the shell, so it needs no execute permission. The path is joined
        // without a separator and relies on GetAppPath ending in one.
        std::vector<std::string> argv = {"/bin/sh", GetAppPath() + "tools/sysinfo"};
        if (const char* xsl = QueryVar(p, "xsl"); xsl && *xsl) argv.emplace_back(xsl);
        std::string report;
        if (RunToolReport(argv, true, kScriptTimeoutMs, report)) cache.text = report;
    }
    // After a failed run the browser gets a bare XML declaration, and the next request runs the
    // script again.
    if (cache.text.empty()) return ReplyText(p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kContentTypeXml);
    return ReplyHeapText(p, cache.text, kContentTypeXml);
}

// Only the audio encoder count comes from the host. The other three are fixed text that does not
// follow changes elsewhere.
uint32_t HandleAppInfo(HttpRequestParam* p) {
    std::string out;
    WriteXmlHeader(out, "utf-8", QueryVar(p, "xsl"));
    out += "<Root>";
    out += "<VideoSources>10</VideoSources>\n";
    out += "<AudioSources>14</AudioSources>\n";
    out += "<VideoEncoders>17</VideoEncoders>\n";
    out += "<AudioEncoders>" + FormatInt(GetEngineHost().audioEncoderCount) + "</AudioEncoders>\n";
    out += "</Root>";
    return ReplyText(p, out, kContentTypeXml);
}
