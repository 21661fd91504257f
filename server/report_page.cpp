// kz/report.xml: a report of the queued tasks (or one of them): the source,
// its type, size and duration, its streams and tags, the streaming address
// in streaming mode and the figures of a benchmark run.
#include "server/report_handlers.h"

#include "core/files/file_types.h"
#include "core/host/engine_host.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "server/http_request.h"
#include "server/web_reply.h"

#include <string>

namespace {

// The XML library escapes the text when the document is written, so a title such as "A & B" is
// passed as it stands.
void Child(XmlNode parent, const char* name, const char* text) { parent.append_child(name).text() = text; }
void Child(XmlNode parent, const char* name, long long value) { Child(parent, name, FormatInt(value).c_str()); }

// A dot counts only after the last slash: "/a/film.mkv" gives "mkv", while "/a.b/film" gives an
// empty text.
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot + 1) : "";
}

// The item's file name and whether it streams video: from a job prepared for
// a copy of the task (preparing sets its task Ready, which must not reach a
// running one), or from the source. False when no copy could be made.
bool StreamedItem(const Task& task, std::string& name, bool& video) {
    // Without transcoding the source itself is what clients get, so its name and streams answer
    // the question and no copy is needed.
    if (!GetPrefInt("overall.streaming.transcoding")) {
        name = task.source.str();
        video = !task.videoStreams.empty();
        return true;
    }
    // A full table would raise the core's warning box, which nobody at the server can answer.
    Task* copy = FreeTaskSlots() > 0 ? task.Clone(nullptr) : nullptr;
    if (!copy) return false;
    {
        // The inner block ends the job's life before the copy it was prepared for is freed.
        // Freeing the copy first would leave the job pointing at a dead task.
        TranscodeJob job;
        job.Prepare(copy, false);
        // Read after Prepare, since the name and the video flag are taken from the prepared job.
        name = GetVariable(copy, &job, "DestFile");
        video = job.videoEnabled;
    }
    copy->Free();
    return true;
}

// The item number is the queue position plus one, and the extension is that of the file to be
// sent. Position 0 with a video "film.mp4" ends in "/MediaServer/VideoItems/1.mp4". With no
// address set, the result is that path alone.
std::string StreamingUrl(const Task& task, int position) {
    std::string name;
    bool video = false;
    if (!StreamedItem(task, name, video)) return "";
    std::string url;
    // The text of the chosen list entry comes first; the plain string is used when there is none.
    const char* address = GetPrefEnumText("overall.streaming.ip", -1);
    if (!address || !*address) address = GetPrefString("overall.streaming.ip");
    if (address && *address) {
        // A running server's own port wins, because the setting may have been changed since it
        // started.
        const int32_t port = StreamHttpServer.running ? StreamHttpServer.port : GetPrefInt("overall.streaming.port");
        url = std::string("http://") + address + ":" + FormatInt(port);
    }
    return url + "/MediaServer/" + (video ? "VideoItems" : "AudioItems") + "/" + FormatInt(position + 1) + "." +
           ExtensionOf(name);
}

// Called for tasks flagged as having streams. Optional numbers such as begin, end, track and year
// are left out when zero, while text fields are written even when empty.
void WriteStreams(XmlNode item, const Task& task) {
    XmlNode info = item.append_child("info");
    Child(info, "size", task.size);
    Child(info, "container", task.container.str());
    Child(info, "duration", task.duration);
    Child(info, "bitrate", task.bitrate);
    if (task.begin) Child(info, "begin", task.begin);
    if (task.end) Child(info, "end", task.end);
    for (const AudioStreamInfo& a : task.audioStreams) {
        XmlNode audio = info.append_child("audio");
        audio.append_attribute("id") = a.id;
        Child(audio, "duration", a.duration);
        Child(audio, "codec", a.codec.str());
        // Stream bitrates are divided by 1000 (128000 is written as 128), unlike the task's
        // overall bitrate above, which is written as stored.
        Child(audio, "bitrate", a.bitrate / 1000);
        Child(audio, "channels", a.channels);
        Child(audio, "samplerate", a.sampleRate);
        Child(audio, "samplebits", a.sampleBits);
    }
    for (const VideoStreamInfo& v : task.videoStreams) {
        XmlNode video = info.append_child("video");
        video.append_attribute("id") = v.id;
        Child(video, "duration", v.duration);
        Child(video, "format", v.format.str());
        Child(video, "codec", v.codec.str());
        Child(video, "bitrate", v.bitrate / 1000);
        Child(video, "width", v.width);
        Child(video, "height", v.height);
        // The cast comes before the division to keep the fraction: 30000 / 1001 gives 29.97. A
        // zero denominator gives 0.00 instead of a division by zero.
        const double fps = v.fpsDen ? static_cast<double>(v.fpsNum) / v.fpsDen : 0.0;
        Child(video, "fps", FormatFixed(fps, 2).c_str());
    }
    if (!(task.flags & TaskHasTags)) return;
    XmlNode tags = info.append_child("tags");
    Child(tags, "title", task.title.str());
    Child(tags, "artist", task.artist.str());
    if (task.trackNumber) Child(tags, "track", task.trackNumber);
    if (task.year) Child(tags, "year", task.year);
    Child(tags, "album", task.album.str());
    Child(tags, "genre", task.genre.str());
    Child(tags, "comment", task.comment.str());
}

// The caller must make sure benchElapsed is above zero, because the speed is divided by it.
void WriteBenchmark(XmlNode item, const Task& task) {
    XmlNode bench = item.append_child("benchmark");
    Child(bench, "elapsed", FormatFixed(task.benchElapsed / 1000.0, 2).c_str());
    if (task.benchFrames) Child(bench, "frames", task.benchFrames);
    // An end of 0 stands for the end of the source. With begin 10000, end 0 and duration 70000 the
    // measured part is 60000.
    const int32_t duration = (task.end ? task.end : task.duration) - task.begin;
    if (duration <= 0) return;
    Child(bench, "duration", duration);
    // Source time over elapsed time: 60000 processed in 20000 gives 3.00, three times real time.
    Child(bench, "speed", FormatFixed(static_cast<double>(duration) / task.benchElapsed, 2).c_str());
}

void WriteItem(XmlNode root, const Task& task, int position) {
    XmlNode item = root.append_child("item");
    Child(item, "path", task.source.str());
    // A type already stored with the task goes before a lookup by the source's name.
    const FileTypeInfo& type = task.fileType ? *task.fileType : GetFileType(task.source.str());
    Child(item, "type", type.description ? type.description : "");
    Child(item, "mimetype", type.mimeType ? type.mimeType : "");
    Child(item, "size", task.size);
    char time[64] = "";
    // Whole seconds, the rest dropped: 125999 is shown as 125 seconds. The info block below
    // carries the undivided value.
    Child(item, "duration", Int2TimeStr(task.duration / 1000, time));
    Child(item, "done", task.state == TaskState::Done ? 1 : 0);
    if (GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Streaming)) {
        const std::string url = StreamingUrl(task, position);
        // An empty address means no copy of the task could be made; the item is then reported
        // without a "url" element.
        if (!url.empty()) Child(item, "url", url.c_str());
    }
    if (task.flags & TaskHasStreams) WriteStreams(item, task);
    if (task.benchElapsed > 0) WriteBenchmark(item, task);
}

}  // namespace

uint32_t HandleReportXml(HttpRequestParam* p) {
    const bool anyVariable = ParseQueryVars(p) > 0;
    const char* index = QueryVar(p, "index");
    // A request with no variables gets the built-in stylesheet. Once it has any, only its own
    // "xslt" counts, and leaving that out means none.
    const char* stylesheet = anyVariable ? QueryVar(p, "xslt") : "report.xsl";
    // Text that is not a number becomes -1, which matches no position, so the report comes back
    // without items.
    const int only = index ? ParseLeadingInt(index, -1) : -1;
    // Keeps the queued tasks held while they are read, so it has to outlive the loop that
    // dereferences them.
    QueueSnapshot queue;
    CXML xml;
    xml.New("1.0", "VelquarionReport", stylesheet);
    XmlNode root = xml.goRoot();
    const std::vector<Task*>& tasks = queue.tasks();
    for (int position = 0; position < static_cast<int>(tasks.size()); ++position)
        if (!index || position == only) WriteItem(root, *tasks[position], position);
    const char* text = nullptr;
    const size_t length = xml.Dump(&text, "UTF-8");
    // The text is copied into the reply string while the document still exists. An empty dump
    // returns 0 without a reply.
    return length ? ReplyHeapText(p, std::string(text, length), kContentTypeXml) : 0;
}
