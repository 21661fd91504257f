/*
 * Learns what a media file holds by running MPlayer with -identify and reading the "ID_" lines it
 * prints into the task. IdentifyMedia runs the player and waits; IdentifyMediaAhead starts it on
 * another thread and returns a function that fills a task later. Both end in FillFromIdentify:
 * ReadIdentifyOutput walks the text with an IdentifyReader, which remembers the stream the
 * following lines belong to, and a first scan that meets several audio ids then runs the player
 * once more per track. AnalyzeStream stands above them and tries the capture or VLC source first
 * where the path and the preferences ask for it.
 */
#include "sources/media_identify.h"

#include "core/tools/child_process.h"
#include "core/host/core_strings.h"
#include "core/tasks/engine_state.h"
#include "core/host/host_event.h"
#include "core/tasks/owned_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/video_source.h"
#include "core/prefs/pref_enums.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/player_options.h"

#include <strings.h>

#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The value of a line: up to the carriage return or line feed that ends it.
std::string_view LineValue(std::string_view rest) {
    size_t end = rest.find_first_of("\r\n");
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

// The player prints a format tag as a number, or as its four characters
// when they are printable; both give the tag's value.
int32_t ParseFormatTag(std::string_view value) {
    // A leading digit means a number. Otherwise the first character is the lowest byte: "mp4a"
    // gives 0x6134706D. Fewer than four characters leave the upper bytes 0, and an empty value
    // gives 0.
    if (value.empty()) return 0;
    if (value[0] >= '0' && value[0] <= '9') return ParseLeadingInt(value);
    uint32_t tag = 0;
    for (size_t i = 0; i < value.size() && i < 4; ++i) tag |= static_cast<uint32_t>(static_cast<uint8_t>(value[i])) << (8 * i);
    return static_cast<int32_t>(tag);
}

// The lines that describe an audio track; `always` sets each field as
// given, else only a positive value, a bitrate or codec not yet known.
bool IsAudioDetail(std::string_view rest) {
    for (const char* key : {"AUDIO_FORMAT=", "AUDIO_NCH=", "AUDIO_RATE=", "AUDIO_BITRATE=", "AUDIO_CODEC="})
        if (StartsWith(rest, key)) return true;
    return false;
}

// The caller has to check rest with IsAudioDetail first: the last branch takes whatever is left as
// AUDIO_CODEC. The format tag is overwritten in both modes.
void ReadAudioDetail(AudioStreamInfo& audio, std::string_view rest, bool always) {
    const std::string_view value = LineValue(rest.substr(rest.find('=') + 1));
    const int number = ParseLeadingInt(value);
    if (StartsWith(rest, "AUDIO_FORMAT=")) {
        audio.formatTag = ParseFormatTag(value);
    } else if (StartsWith(rest, "AUDIO_NCH=")) {
        if (always || number > 0) audio.channels = number;
    } else if (StartsWith(rest, "AUDIO_RATE=")) {
        if (always || number > 0) audio.sampleRate = number;
    } else if (StartsWith(rest, "AUDIO_BITRATE=")) {
        if (always || (audio.bitrate == 0 && number > 0)) audio.bitrate = number;
    } else if (always || !*audio.codec.str()) {
        SetString(&audio.codec, NormalizeCodecName(std::string(value).c_str()).c_str());
    }
}

std::string BaseCommand(const Task& task, int audioId) {
    std::string command = QuoteArgument(GetPrefString("videosrc.mplayer.path")) + " " + QuoteArgument(task.source.str()) +
                          " -identify -nomsgcolor -nolirc -vo null -ao null -channels 6" +
                          (TheEngineState().quiet ? " -really-quiet" : " -quiet");
    // 0 is a real track id, so a negative audioId is what leaves the choice of track to the
    // player.
    if (audioId >= 0) command += " -aid " + FormatInt(audioId);
    if (task.discRoot && *task.discRoot.get()) {
        const char* path = task.source.str();
        const bool dvd = std::strncmp(path, "dvd://", 6) == 0 || std::strncmp(path, "dvdnav://", 9) == 0;
        command += dvd ? " -dvd-device " : " -cdrom-device ";
        command += QuoteArgument(task.discRoot.str());
    }
    // The chapter is given as first and last, so chapter 3 becomes "3-3" and the player does not
    // run on into the next; 0 sets no limit.
    if (task.chapter != 0) command += " -chapter " + FormatInt(task.chapter) + "-" + FormatInt(task.chapter);
    return command;
}

// The player's standard output; false when it could not start. What a run
// that outlasts the limit printed so far is kept; the run is ended.
bool RunPlayer(const std::string& command, int timeoutMs, std::string& output) {
    CChildProcess child(PipeStdout | GrowableOutput);
    if (!child.Run(command.c_str())) return false;
    // A run that printed nothing still returns true with output as it was, so a caller that needs
    // text has to test for empty output itself.
    const int length = child.ReadAll(timeoutMs);
    if (length > 0) output.assign(child.GetOutput(), static_cast<size_t>(length));
    child.Close();
    return true;
}

// Walks the lines of the output that begin with "ID_", giving the key and
// value text after the prefix; the walker may consume the following line
// (returned through `rest`) or stop the walk by returning false.
template <typename OnLine>
void ForEachIdLine(const std::string& output, OnLine onLine) {
    // rest is a view into output and has to stay one when the walker moves it, since the search
    // for the next line goes on from there. A last line without a line feed is still handed over
    // before the walk ends.
    std::string_view rest(output);
    while (!rest.empty()) {
        if (StartsWith(rest, "ID_")) {
            rest.remove_prefix(3);
            if (!onLine(rest)) return;
        }
        size_t newline = rest.find('\n');
        if (newline == std::string_view::npos) return;
        rest.remove_prefix(newline + 1);
    }
}

// Carries the current audio and video entry from line to line: an id line selects an entry, and
// the detail lines after it fill that one. With rescan set, the task already holds another probe's
// entries, which are matched to the player's ids instead of being added to freely.
struct IdentifyReader {
    Task* task;
    bool rescan;
    size_t audioIndex = 0;  // the current entries by position: the lists may grow
    size_t videoIndex = 0;
    bool hasAudio = false;
    bool hasVideo = false;
    int audioIds = 0;

    AudioStreamInfo* CurrentAudio() { return hasAudio ? &task->audioStreams[audioIndex] : nullptr; }
    VideoStreamInfo* CurrentVideo() { return hasVideo ? &task->videoStreams[videoIndex] : nullptr; }

    // A first scan finds or inserts the id. A rescan tries the same id, then an empty list, then
    // the entry at that position; when all fail no entry is current, and the track's detail lines
    // are dropped rather than written to the track before it.
    void SelectAudio(int32_t id) {
        ++audioIds;
        std::vector<AudioStreamInfo>& list = task->audioStreams;
        hasAudio = false;
        if (!rescan) {
            // Keeps the list in rising id order: with ids 1 and 3 present, id 2 stops at position
            // 1 and is inserted between them.
            size_t at = 0;
            while (at < list.size() && list[at].id < id) ++at;
            if (at == list.size() || list[at].id != id) {
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), AudioStreamInfo{});
                list[at].id = id;
            }
            audioIndex = at;
            hasAudio = true;
            return;
        }
        for (size_t at = 0; at < list.size(); ++at)
            if (list[at].id == id) {
                audioIndex = at;
                hasAudio = true;
                return;
            }
        if (list.empty()) {
            list.emplace_back();
            list[0].id = id;
            audioIndex = 0;
            hasAudio = true;
        } else if (id >= 0 && static_cast<size_t>(id) < list.size()) {
            // With another probe's ids 1 and 2, the player's id 0 renames the first entry to 0;
            // its id 1 is then no longer found and renames the second, so both tracks stay in
            // place.
            list[static_cast<size_t>(id)].id = id;
            audioIndex = static_cast<size_t>(id);
            hasAudio = true;
        }
    }

    // Another probe's ids are its own numbering; on rescan the entry at the
    // player's position takes the player's id (as audio entries do), so one
    // stream is never described twice.
    void SelectVideo(int32_t id) {
        std::vector<VideoStreamInfo>& list = task->videoStreams;
        hasVideo = true;
        if (list.empty()) {
            list.emplace_back();
            list[0].id = id;
            list[0].scanMode = 'p';
            videoIndex = 0;
            return;
        }
        const bool atPosition = id >= 0 && static_cast<size_t>(id) < list.size();
        // An id beyond the list falls back to the last entry. A first scan goes on with that entry
        // under its old id; a rescan adds a new one, unless the last entry already has the id.
        videoIndex = atPosition ? static_cast<size_t>(id) : list.size() - 1;
        if (!rescan || list[videoIndex].id == id) return;
        if (atPosition) {
            list[videoIndex].id = id;
            return;
        }
        VideoStreamInfo added;
        added.id = id;
        added.scanMode = 'p';
        list.push_back(std::move(added));
        videoIndex = list.size() - 1;
    }

    void SetDurationOnce(std::string_view value) {
        // The first length that is not 0 wins, whether it comes from LENGTH or a DVD title. The
        // player prints seconds and the task keeps milliseconds: "2.5" becomes 2500.
        if (task->duration == 0) task->duration = static_cast<int32_t>(ParseLeadingDouble(value) * 1000);
    }

    void SetClipInfo(std::string_view name, std::string_view value) {
        const std::string text(value);
        // Compares only as many characters as key has, ignoring case, so a longer name such as
        // "Track Number" also matches "Track". The copy gives the view the ending null that
        // strncasecmp may read up to.
        auto is = [&](const char* key) { return strncasecmp(std::string(name).c_str(), key, std::strlen(key)) == 0; };
        if (is("Name") || is("Title")) SetString(&task->title, text.c_str());
        else if (is("Artist")) SetString(&task->artist, text.c_str());
        else if (is("Album")) SetString(&task->album, text.c_str());
        else if (is("Comments")) SetString(&task->comment, text.c_str());
        else if (is("Track")) task->trackNumber = ParseLeadingInt(value);
        else if (is("Creation Date") || is("Year")) task->year = ParseLeadingInt(value);
    }

    // The player lists every audio id first and then describes only the
    // track it picked, which need not be the last one listed: with several
    // ids these lines are left to the per-track passes (or, on a rescan, to
    // the other probe's values).
    AudioStreamInfo* DescribedAudio() { return audioIds > 1 ? nullptr : CurrentAudio(); }

    // One "ID_" line, `rest` just past the prefix; false ends the walk.
    bool Line(std::string_view& rest) {
        auto value = [&](std::string_view key) { return LineValue(rest.substr(key.size())); };
        auto positive = [&](std::string_view key) { return ParseLeadingInt(value(key)); };
        if (StartsWith(rest, "AUDIO_ID=")) {
            SelectAudio(ParseLeadingInt(value("AUDIO_ID=")));
        } else if (IsAudioDetail(rest)) {
            if (AudioStreamInfo* a = DescribedAudio()) ReadAudioDetail(*a, rest, false);
        } else if (StartsWith(rest, "VIDEO_ID=")) {
            SelectVideo(ParseLeadingInt(value("VIDEO_ID=")));
        } else if (StartsWith(rest, "LENGTH=")) {
            SetDurationOnce(value("LENGTH="));
        } else if (StartsWith(rest, "DVD_TITLE_")) {
            // The 10 skips "DVD_TITLE_" and the 8 below skips "_LENGTH=". From
            // "DVD_TITLE_1_LENGTH=5400" title is "1_LENGTH=5400", the underscore is at 1 and the
            // value starts at 9.
            std::string_view title = rest.substr(10);
            size_t underscore = title.find('_');
            if (underscore != std::string_view::npos && StartsWith(title.substr(underscore), "_LENGTH="))
                SetDurationOnce(LineValue(title.substr(underscore + 8)));
        } else if (StartsWith(rest, "CLIP_INFO_NAME")) {
            return ClipInfo(rest);
        } else if (StartsWith(rest, "VIDEO_FORMAT=")) {
            std::string_view format = value("VIDEO_FORMAT=");
            VideoStreamInfo* v = CurrentVideo();
            // A format given as "0x" and a number is refused while the first video entry has no
            // codec name; once a codec is known it is accepted.
            const bool bareNumber = StartsWith(format, "0x") &&
                                    (task->videoStreams.empty() || !*task->videoStreams[0].codec.str());
            if (v && !*v->format.str() && !bareNumber) SetString(&v->format, std::string(format).c_str());
        } else if (StartsWith(rest, "VIDEO_BITRATE=")) {
            int n = positive("VIDEO_BITRATE=");
            if (VideoStreamInfo* v = CurrentVideo(); v && n > 0) v->bitrate = n;
        } else if (StartsWith(rest, "VIDEO_WIDTH=")) {
            int n = positive("VIDEO_WIDTH=");
            if (VideoStreamInfo* v = CurrentVideo(); v && n > 0) v->width = n;
        } else if (StartsWith(rest, "VIDEO_HEIGHT=")) {
            int n = positive("VIDEO_HEIGHT=");
            if (VideoStreamInfo* v = CurrentVideo(); v && n > 0) v->height = n;
        } else if (StartsWith(rest, "VIDEO_FPS=")) {
            double fps = ParseLeadingDouble(value("VIDEO_FPS="));
            // The rate goes to the first video entry, whichever one is current, and only when that
            // has none yet. Values of 0 or less and above 120 are ignored.
            if (!task->videoStreams.empty()) {
                VideoStreamInfo& first = task->videoStreams[0];
                if ((first.fpsNum == 0 || first.fpsDen == 0) && fps > 0 && fps <= 120)
                    GetFraction(fps, first.fpsNum, first.fpsDen);
            }
        } else if (StartsWith(rest, "VIDEO_CODEC=")) {
            // The codec name only fills a format that is still empty, so a usable VIDEO_FORMAT
            // line before it wins.
            if (VideoStreamInfo* v = CurrentVideo(); v && !*v->format.str())
                SetString(&v->format, NormalizeCodecName(std::string(value("VIDEO_CODEC=")).c_str()).c_str());
        }
        return true;
    }

    // "CLIP_INFO_NAME<n>=name" and the "ID_CLIP_INFO_VALUE<n>=value" line after it.
    bool ClipInfo(std::string_view& rest) {
        std::string_view line = LineValue(rest);
        size_t equals = line.find('=');
        size_t newline = rest.find('\n');
        if (equals == std::string_view::npos || newline == std::string_view::npos) return false;
        // The 14 is the length of "CLIP_INFO_NAME". "CLIP_INFO_NAME0=Artist" gives number "0" and
        // name "Artist", and the next line has to start with "ID_CLIP_INFO_VALUE0=".
        const std::string_view number = line.substr(14, equals - 14);
        const std::string_view name = line.substr(equals + 1);
        std::string_view next = rest.substr(newline + 1);
        const std::string valuePrefix = "ID_CLIP_INFO_VALUE" + std::string(number) + "=";
        // Without its value line the name is dropped, and rest stays put so that the following
        // line is read in its own right.
        if (!StartsWith(next, valuePrefix)) return true;
        SetClipInfo(name, LineValue(next.substr(valuePrefix.size())));
        // Moves the walk onto the value line, which ForEachIdLine then steps over.
        rest = next;
        return true;
    }
};

// The text before " file format detected." on its line, unless it is the
// generic "libavformat". On a rescan the other probe's container name stays:
// the player names its demultiplexer ("Audio only"), not always a container.
void ReadContainer(Task* task, const std::string& output, bool rescan) {
    if (rescan && task->container && *task->container.get()) return;
    size_t phrase = output.find(" file format detected.");
    if (phrase == std::string::npos) return;
    size_t start = output.rfind('\n', phrase);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string name = output.substr(start, phrase - start);
    if (name != "libavformat") SetString(&task->container, name.c_str());
}

// Only fills a size that is missing. Bits per second times milliseconds over 1000 gives bits, and
// the divisions by 1024 and 8 make that kilobytes: 1000000 bit/s for 60000 ms gives 7324. Without
// a total bitrate the first video and first audio stream are added up.
void EstimateSize(Task* task) {
    if (task->size >= 1 || task->duration == 0) return;
    float bitrate = static_cast<float>(task->bitrate);
    if (bitrate == 0) {
        if (!task->videoStreams.empty()) bitrate += static_cast<float>(task->videoStreams[0].bitrate);
        if (!task->audioStreams.empty()) bitrate += static_cast<float>(task->audioStreams[0].bitrate);
    }
    task->size = static_cast<int32_t>(bitrate / 1000 * static_cast<float>(task->duration) / 1024 / 8);
}

// The per-track pass: what the player says of the one track it decodes.
void ReadTrackOutput(AudioStreamInfo& audio, const std::string& output) {
    ForEachIdLine(output, [&](std::string_view& rest) {
        if (IsAudioDetail(rest)) ReadAudioDetail(audio, rest, true);
        return true;
    });
}

// Each track costs a run of its own with its own time limit, so three tracks can take three times
// timeoutMs. A track whose run fails or prints nothing keeps the values it has.
void IdentifyEachTrack(Task* task, int timeoutMs) {
    for (AudioStreamInfo& audio : task->audioStreams) {
        std::string status = std::string(CoreStrings().GetString("scan_audio", 0, "scan_audio")) + " (ID:" +
                             FormatInt(audio.id) + ")";
        if (status.size() > 64) status.resize(64);
        SendHostEvent(HostEvent::StatusText, HostArg(status.c_str()));
        // The installed MPlayer has no parse-only mode: no frame is decoded instead.
        std::string output;
        if (!RunPlayer(BaseCommand(*task, audio.id) + " -frames 0", timeoutMs, output) || output.empty()) continue;
        SendHostEvent(HostEvent::IdentifyOutput, HostArg(output.c_str()));
        ReadTrackOutput(audio, output);
    }
}

}  // namespace

// Works on text already captured and starts no player. The size is estimated after the walk
// because it needs the duration and bitrates read there. The result counts the audio id lines,
// which tells the caller whether track passes are needed.
int ReadIdentifyOutput(Task* task, const std::string& output, bool rescan) {
    IdentifyReader reader{task, rescan};
    ForEachIdLine(output, [&](std::string_view& rest) { return reader.Line(rest); });
    EstimateSize(task);
    ReadContainer(task, output, rescan);
    if (*task->title.str()) task->flags |= TaskHasTags;
    return reader.audioIds;
}

namespace {

std::string IdentifyCommand(const Task& task) {
    std::string command = BaseCommand(task, -1);
    AppendDemuxerOption(task, command);
    return command + " -frames 0";
}

void FillFromIdentify(Task* task, const std::string& output, bool rescan, int timeoutMs) {
    const int audioIds = ReadIdentifyOutput(task, output, rescan);
    // With a single id the first output already described that track. On a rescan the other
    // probe's values stand in for the extra runs.
    if (audioIds > 1 && !rescan) IdentifyEachTrack(task, timeoutMs);
}

}  // namespace

// False means that there is no task or the player did not start; a player that ran but recognised
// nothing still gives true.
bool IdentifyMedia(Task* task, bool rescan, int timeoutMs) {
    if (!task) return false;
    std::string output;
    if (!RunPlayer(IdentifyCommand(*task), timeoutMs, output)) return false;
    FillFromIdentify(task, output, rescan, timeoutMs);
    return true;
}

// Call the returned function once at most, as a future gives its result a single time. The future
// sits in a shared pointer because std::function has to be copyable. The command is built before
// the thread starts, so the thread never touches the task. Dropping the function uncalled waits
// for the run to end.
std::function<bool(Task*, bool)> IdentifyMediaAhead(const Task& task, int timeoutMs) {
    // The pass's command line reads only the task's path, type and disc
    // fields, which no other probe changes.
    auto run = std::make_shared<std::future<std::optional<std::string>>>(
        std::async(std::launch::async, [command = IdentifyCommand(task), timeoutMs]() -> std::optional<std::string> {
            std::string output;
            if (!RunPlayer(command, timeoutMs, output)) return std::nullopt;
            return output;
        }));
    return [run, timeoutMs](Task* filled, bool rescan) {
        const std::optional<std::string> output = run->get();
        if (!filled || !output) return false;
        FillFromIdentify(filled, *output, rescan, timeoutMs);
        return true;
    };
}

std::string NormalizeCodecName(const char* name) {
    if (!name) return "";
    // The prefix goes before the lookup, so "ffdts" becomes "DTS". A name that is not in the table
    // comes back without it: "ffh264" gives "h264".
    if (std::strncmp(name, "ff", 2) == 0) name += 2;
    static const struct {
        const char* name;
        const char* display;
    } kNames[] = {{"FAAD", "AAC/AAC+"}, {"a52", "AC-3"}, {"dts", "DTS"}, {"avc", "AVC"}, {"mp3", "MP3"}};
    for (const auto& entry : kNames)
        if (strcasecmp(name, entry.name) == 0) return entry.display;
    return name;
}

bool AnalyzeStream(Task* task) {
    if (!task) return false;
    SendHostEvent(HostEvent::StatusText, HostArg(CoreStrings().GetString("analyze_stream", 0, "analyze_stream")));
    const char* path = task->source.str();
    bool result = false;
    // A capture device's result is final: when its probe fails, the player is not tried.
    if (IsCapDevicePath(path)) {
        std::unique_ptr<CVideoSource> capture = CreateVideoSource(VideoSourceCapture);
        result = capture && capture->Probe(task);
        SendHostEvent(HostEvent::StatusText, 0);
        return result;
    }
    // VLC is asked only for network paths, and only when it is the chosen source and automatic
    // choice is off. When its probe fails, the player below still gets its turn.
    if (IsNetworkPath(path) && GetPrefInt("overall.video.source") == VideoSourceVlc &&
        GetPrefInt("overall.video.autoSource") == 0) {
        std::unique_ptr<CVideoSource> vlc = CreateVideoSource(VideoSourceVlc);
        result = vlc && vlc->Probe(task);
    }
    if (result) {
        SendHostEvent(HostEvent::StatusText, 0);
        return true;
    }
    return IdentifyMedia(task, false);
}
