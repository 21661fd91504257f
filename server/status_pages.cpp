// kz/stats, the figures of the queue run and of its running task, and
// sensors/, single figures by hexadecimal id.
#include "server/report_handlers.h"

#include "core/host/engine_host.h"
#include "core/job/job_thread_support.h"
#include "core/run/progress.h"
#include "kzcommon/value_utils.h"
#include "kzcommon/xml_text.h"
#include "server/running_task.h"
#include "server/web_reply.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The value is written without escaping, so pass numbers or other text free of markup characters,
// as the callers here do.
void Line(std::string& out, const char* name, const std::string& value) {
    out.append("<").append(name).append(">").append(value).append("</").append(name).append(">\n");
}

void Line(std::string& out, const char* name, long long value) { Line(out, name, FormatInt(value)); }

// Milliseconds to seconds with one decimal: 12340 becomes "12.3".
std::string Seconds(int64_t ms) { return FormatFixed(static_cast<double>(ms) / 1000.0, 1); }

void WriteRun(std::string& out, float percent) {
    const RunStats& s = GetEngineHost().stats;
    Line(out, "beat", s.beat);
    Line(out, "state", static_cast<int>(GetTaskState(nullptr)));
    // The fraction is dropped, not rounded, so 99.9 is reported as 99 and 100 does not appear
    // early.
    Line(out, "percent", static_cast<long long>(percent));
    Line(out, "remainTime", s.remainingTime);
    Line(out, "elapsedTime", Seconds(s.taskElapsed));
    Line(out, "totalElapsedTime", Seconds(s.totalElapsed));
    Line(out, "durationCount", Seconds(s.durationCount));
    Line(out, "decodedMB", s.decodedMB);
    Line(out, "encodedKB", static_cast<long long>(s.encodedKB));
    // Source time handled per elapsed time: 120000 over 60000 gives 2.00. The line is left out
    // while the divisor is still zero.
    if (s.taskElapsed != 0 && s.totalElapsed > 0)
        Line(out, "speed", FormatFixed(static_cast<double>(s.durationCount) / s.totalElapsed, 2));
    // The mean over the finished outputs: a sum of 90 over 3 files gives 30.00. Without an output
    // there is no line.
    if (s.outputFiles > 0) Line(out, "fps", FormatFixed(s.summedSpeed / s.outputFiles, 2));
    Line(out, "errorFiles", s.errorFiles);
    Line(out, "outputFiles", s.outputFiles);
    Line(out, "processedFiles", s.processedFiles);
    Line(out, "skippedFiles", s.skippedFiles);
    Line(out, "throughput", s.throughput);
}

void WriteVideo(std::string& out, const VideoProgress& v) {
    out += "<video>\n";
    Line(out, "audioBitrate", v.audioBitrate);
    Line(out, "audioData", static_cast<long long>(v.audioData));
    Line(out, "audioSamples", v.audioSamples);
    Line(out, "badFrames", v.badFrames);
    Line(out, "duration", static_cast<long long>(v.duration));
    Line(out, "estimatedSize", v.estimatedSize);
    Line(out, "fps", FormatFixed(v.fps, 6));
    Line(out, "frame", v.frames);
    // The position is read through LoadShared wherever this code uses it; a new reader should do
    // the same.
    Line(out, "pos", FormatFixed(LoadShared(v.position), 6));
    Line(out, "skippedFrames", v.skippedFrames);
    Line(out, "videoBitrate", v.videoBitrate);
    Line(out, "videoData", static_cast<long long>(v.videoData));
    out += "</video>\n";
}

void WriteAudio(std::string& out, const AudioProgress& a) {
    out += "<audio>\n";
    Line(out, "audioBitrate", a.bitrate);
    Line(out, "audioBytes", static_cast<long long>(a.bytes));
    Line(out, "duration", static_cast<long long>(a.duration));
    Line(out, "estimatedSize", a.estimatedSize);
    Line(out, "frames", a.frames);
    Line(out, "pos", FormatFixed(LoadShared(a.position), 6));
    Line(out, "speed", FormatFixed(a.speed, 6));
    out += "</audio>\n";
}

// A whole hexadecimal id; false for anything else.
bool ParseSensorId(std::string_view text, uint32_t& id) {
    if (text.empty()) return false;
    // Takes hexadecimal digits without a "0x" prefix: "10c" is 0x10c. "10cz" fails because parsing
    // stops before the end, and a number beyond 32 bits fails as out of range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// Figures found in the task itself. The percentage, 0x1001, is not among them because RunningTask
// works it out, so GetSensorValue answers that id.
float TaskSensor(uint32_t id, const Task& t) {
    const VideoProgress& v = t.videoProgress;
    switch (id) {
        case 0x10c: return v.fps;
        // Video speed first; a task without one, such as an audio-only task, reports its audio
        // speed. The audio bitrate below falls back in the same way.
        case 0x10d: return v.speed > 0.0f ? v.speed : t.audioProgress.speed;
        case 0x1002: return static_cast<float>(v.videoBitrate);
        case 0x1003: return static_cast<float>(v.audioBitrate > 0 ? v.audioBitrate : t.audioProgress.bitrate);
        case 0x1004: return LoadShared(v.position);
        case 0x1005: return static_cast<float>(v.frames);
        default: return 0.0f;
    }
}

}  // namespace

uint32_t HandleStats(HttpRequestParam* p) {
    // Lives until the reply is built. Its snapshot holds the task, so the progress records stay
    // valid while they are written.
    RunningTask running;
    std::string out;
    WriteXmlHeader(out, "utf-8", QueryVar(p, "xsl"));
    WriteXmlString(out, "<stats>");
    WriteRun(out, running.task ? running.percent : 0.0f);
    if (running.task) {
        // A block appears once its rate is above zero, so a client must expect neither, one or
        // both of them.
        if (running.task->videoProgress.fps > 0.0f) WriteVideo(out, running.task->videoProgress);
        if (running.task->audioProgress.speed > 0.0f) WriteAudio(out, running.task->audioProgress);
    }
    out += "</stats>";
    return ReplyHeapText(p, out, kContentTypeXml);
}

// The resource figures are answered without looking at the queue. The other known ids take a
// snapshot and give 0 when no task runs.
float GetSensorValue(uint32_t id) {
    switch (id) {
        case 0x143: return GetResourceUsage(ResourceTotalCpu);
        case 0x2000: return GetResourceUsage(ResourceDecoderCpu);
        case 0x2001: return GetResourceUsage(ResourceEncoderCpu);
        case 0x2002: return GetResourceUsage(ResourceCpuClock);
        case 0x10c:
        case 0x10d:
        case 0x1001:
        case 0x1002:
        case 0x1003:
        case 0x1004:
        case 0x1005: {
            // Also refreshes the task's statistics, so the figures below are current even if
            // nobody has asked for kz/stats.
            RunningTask running;
            if (!running.task) return 0.0f;
            return id == 0x1001 ? running.percent : TaskSensor(id, *running.task);
        }
        default: return 0.0f;
    }
}

uint32_t HandleSensors(HttpRequestParam* p) {
    // The ids end at the "?", so query variables are not taken for part of the last one.
    std::string_view list(p->path, std::strcspn(p->path, "?"));
    std::string out;
    while (!list.empty()) {
        size_t comma = list.find(',');
        uint32_t id = 0;
        // An unreadable or unknown id still yields a figure, which keeps answers in the order of
        // the request: "10c,zz,1001" gives three numbers, the second 0.00. Each task id takes its
        // own snapshot, so two figures of one reply may belong to different moments.
        const float value = ParseSensorId(list.substr(0, comma), id) ? GetSensorValue(id) : 0.0f;
        out += FormatFixed(value, 2) + " ";
        // After the last id the list becomes empty and the loop ends. A trailing comma adds no
        // figure, whereas an empty place between two commas gives 0.00.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return ReplyText(p, out, kContentTypePlain);
}
