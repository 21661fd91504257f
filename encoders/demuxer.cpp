/*
 * Extracts a task's audio and video streams into separate files by running an outside tool on its
 * source. Demux works through an audio pass and a video pass, names the file for a stream, asks
 * the subclass's BuildCommand for the command and runs it. A successful result is recorded in the
 * task's own stream entry, where Cleanup later finds and forgets it. The subclasses differ only in
 * BuildCommand, and an empty command from it means the stream is skipped. DemuxTask picks the tool
 * by preference and runs the whole sequence.
 */
#include "encoders/demuxer.h"

#include "core/job/muxer.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "encoders/mux_support.h"
#include "kzcommon/file_utils.h"

#include <memory>
#include <vector>

namespace {

// The rules are tried in order, and the first whose codecPart occurs anywhere in the codec name
// wins. A null codecPart ends the list.
struct ExtensionRule {
    const char* codecPart;
    const char* extension;
};

const ExtensionRule kAudioExtensions[] = {
    {"AAC", "aac"}, {"MPEG Audio", "mpa"}, {"DTS", "dts"}, {"AC-3", "ac3"}, {"PCM", "pcm"}, {nullptr, nullptr},
};
const ExtensionRule kVideoExtensions[] = {{"AVC", "264"}, {"MPEG Video", "mpv"}, {nullptr, nullptr}};

// A preference that is set overrides the codec. With no matching rule the result is empty, and
// Demux then adds no dot either.
std::string ExtensionFor(const char* codec, const char* key, const ExtensionRule* rules) {
    std::string chosen = PrefText(key);
    if (!chosen.empty()) return chosen;
    std::string text = codec ? codec : "";
    for (const ExtensionRule* rule = rules; rule->codecPart; ++rule)
        if (text.find(rule->codecPart) != std::string::npos) return rule->extension;
    return std::string();
}

// The part of the source path after its last separator, extension included.
std::string SourceName(const std::string& source) {
    size_t cut = source.find('\\') != std::string::npos ? source.rfind('\\') : source.rfind('/');
    return cut == std::string::npos ? source : source.substr(cut + 1);
}

// Both pointers lead into the task's stream lists, so a StreamRef is valid only while those lists
// are neither resized nor destroyed.
struct StreamRef {
    int32_t id;
    const char* codec;
    OwnedText* extracted;
};

// The result keeps the task's order, so an index into it is also the stream's index within its
// kind. A kind other than audio gives the video streams.
std::vector<StreamRef> Streams(Task* task, int kind) {
    std::vector<StreamRef> streams;
    if (kind == DemuxKindAudio) {
        for (AudioStreamInfo& s : task->audioStreams) streams.push_back({s.id, s.codec.get(), &s.extractedFile});
    } else {
        for (VideoStreamInfo& s : task->videoStreams) streams.push_back({s.id, s.codec.get(), &s.extractedFile});
    }
    return streams;
}

// An index out of range or a stream without a codec name answers false, so callers need no check
// of their own.
bool CodecHas(Task* task, int kind, int stream, const char* part) {
    std::vector<StreamRef> streams = Streams(task, kind);
    const char* codec = stream >= 0 && stream < static_cast<int>(streams.size()) ? streams[stream].codec : nullptr;
    return codec && std::string(codec).find(part) != std::string::npos;
}

int32_t StreamId(Task* task, int kind, int stream) {
    std::vector<StreamRef> streams = Streams(task, kind);
    return stream >= 0 && stream < static_cast<int>(streams.size()) ? streams[stream].id : 0;
}

}  // namespace

int CDemuxer::Demux(Task* task, const std::string& folder, int flags) {
    if (!task) return -1;
    std::string base = folder;
    // An empty folder stays empty, since adding a slash would move the output to the root
    // directory.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    base += SourceName(task->source.str());
    struct Pass {
        int flag, kind;
        const char* choiceKey;
        const char* infix;
        const char* extensionKey;
        const ExtensionRule* rules;
        std::string* last;
    };
    const Pass passes[] = {
        {DemuxAudio, DemuxKindAudio, "overall.decoding.aid", "-audio-", "overall.demux.audioFileExt", kAudioExtensions,
         &lastAudioFile},
        {DemuxVideo, DemuxKindVideo, "overall.decoding.vid", "-video-", "overall.demux.videoFileExt", kVideoExtensions,
         &lastVideoFile},
    };
    int made = 0;
    for (const Pass& pass : passes) {
        if (!(flags & pass.flag)) continue;
        std::vector<StreamRef> streams = Streams(task, pass.kind);
        const int chosen = GetPrefInt(pass.choiceKey);
        // A negative choice starts from the first stream. A choice of 2 with two streams is past
        // the end, and so is 0 when there are none.
        if (chosen >= static_cast<int>(streams.size())) return -1;
        for (int s = chosen < 0 ? 0 : chosen; s < static_cast<int>(streams.size()); ++s) {
            std::string extension = ExtensionFor(streams[s].codec, pass.extensionKey, pass.rules);
            // For /out, movie.mkv and an AAC stream with id 1, this gives
            // /out/movie.mkv-audio-1.aac unless a preference sets the extension. The id keeps
            // several streams of one kind apart.
            std::string file = base + pass.infix + FormatInt(streams[s].id) + (extension.empty() ? "" : "." + extension);
            std::string command = BuildCommand(pass.kind, task, file, s);
            if (command.empty()) continue;
            *pass.last = file;
            // A file left by an earlier run must not pass for this run's result.
            if (file != task->source.str()) RemoveFile(file.c_str(), 0);
            int code = RunMuxCommand(command, task);
            // A negative code leaves the stream's earlier record as it was, while a run that ends
            // badly clears it below.
            if (code < 0) continue;
            // An exit code of 0 is not enough: a missing or empty file does not count as made.
            if (code == 0 && GetFileBytes(file.c_str()) > 0) {
                *streams[s].extracted = OwnedText(file.c_str());
                ++made;
            } else {
                *streams[s].extracted = OwnedText();
            }
            if (chosen >= 0) break;
        }
    }
    return made;
}

bool CDemuxer::Cleanup(Task* task, bool remove) {
    if (!task) return true;
    for (int kind : {DemuxKindAudio, DemuxKindVideo}) {
        for (StreamRef& s : Streams(task, kind)) {
            if (!*s.extracted) continue;
            // The record may name the source itself, which must survive the cleanup.
            if (remove && std::string(s.extracted->str()) != task->source.str()) RemoveFile(s.extracted->str(), 0);
            *s.extracted = OwnedText();
        }
    }
    return true;
}

std::string CMPlayerDemuxer::BuildCommand(int kind, Task* task, const std::string& file, int stream) {
    std::string command = Quoted(PrefText("videosrc.mplayer.path")) + " " + Quoted(task->source.str());
    // Audio is selected by the stream's id from the task, not by its index.
    if (kind == DemuxKindAudio)
        return command + " -aid " + FormatInt(StreamId(task, kind, stream)) + " -dumpaudio -dumpfile " + Quoted(file);
    return command + " -dumpvideo -dumpfile " + Quoted(file);
}

std::string CMEncoderDemuxer::BuildCommand(int kind, Task* task, const std::string& file, int stream) {
    std::string command = Quoted(PrefText("overall.mencoder.path")) + " " + Quoted(task->source.str());
    // The output holds sound alone, so frameno merely fills the place of a video codec while the
    // audio is copied unchanged.
    if (kind == DemuxKindAudio)
        return command + " -aid " + FormatInt(StreamId(task, kind, stream)) +
               " -oac copy -ovc frameno -of rawaudio -o " + Quoted(file);
    return command + " -nosound -ovc copy -of rawvideo -o " + Quoted(file);
}

// FFmpeg 5.1 copies a stream only by an output-side codec option; H.264 goes
// out through its own writer, which gives it the start codes a raw file needs.
std::string CFFmpegDemuxer::BuildCommand(int kind, Task* task, const std::string& file, int stream) {
    // For audio the empty command makes Demux move on without running anything or counting a file.
    if (kind != DemuxKindVideo) return std::string();
    const char* format = CodecHas(task, kind, stream, "AVC") ? "h264" : "rawvideo";
    // The stream's index goes into the map, not its id: index 1 becomes 0:v:1, the second video
    // stream. With -y no overwrite question can stall the run.
    return Quoted(PrefText("videoenc.ffmpeg.path")) + " -i " + Quoted(task->source.str()) + " -map 0:v:" +
           FormatInt(stream) + " -an -c:v copy -f " + format + " -y " + Quoted(file);
}

// mkvextract numbers the tracks from 0 in file order; the video tracks come
// first in the files this program reads, then the audio tracks.
std::string CMKVExtract::BuildCommand(int kind, Task* task, const std::string& file, int stream) {
    // With one video stream, audio stream 0 is track 1 and audio stream 1 is track 2.
    int track = kind == DemuxKindAudio ? static_cast<int>(task->videoStreams.size()) + stream : stream;
    return Quoted(PrefText("muxer.mkvextract.path")) + " tracks " + Quoted(task->source.str()) + " " +
           FormatInt(track) + ":" + Quoted(file);
}

// The caller owns the new object; DemuxTask keeps it in a unique_ptr.
CDemuxer* CreateDemuxer(int type) {
    switch (type) {
    case 0: return new CMPlayerDemuxer;
    case 1: return new CMEncoderDemuxer;
    case 2: return new CFFmpegDemuxer;
    case 3: return new CMKVExtract;
    default: return nullptr;
    }
}

int DemuxTask(Task* task) {
    std::unique_ptr<CDemuxer> demuxer(CreateDemuxer(GetPrefInt("overall.demux.demuxer")));
    if (!demuxer) return -1;
    // With neither preference set both passes are skipped, no file is made and the task ends with
    // -1.
    int flags = (GetPrefInt("overall.demux.audio") ? DemuxAudio : 0) | (GetPrefInt("overall.demux.video") ? DemuxVideo : 0);
    int made = demuxer->Demux(task, PrefText("overall.task.destdir"), flags);
    // This has to follow Demux, whose records it clears. The false keeps the extracted files on
    // disk, as they are the result of the task.
    demuxer->Cleanup(task, false);
    return made > 0 ? 0 : -1;
}
