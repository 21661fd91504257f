/*
 * Writes two outlines of a task, its source as scanned and its target as the preferences describe
 * it, as nested groups of "name: value" lines. FillSourceSummary and FillTargetSummary know only
 * the SummarySink interface; TreeSummarySink turns its calls into tree items, with parents_ as the
 * stack of open groups. Each BeginGroup therefore needs its EndGroup, or later lines land one
 * level too deep. On the target side AddVideoTarget and AddAudioTarget write their groups and also
 * return the rates from which the size is estimated.
 */
#include "gui/summary_tree.h"

#include "core/engine/codec_queries.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/gui_strings.h"
#include "kzcommon/value_utils.h"

#include <wx/treectrl.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr size_t kLineLimit = 256;

// A line holds at most 255 bytes and a longer one is cut. The arguments must match the format, so
// 64-bit values are cast first and strings must not be null.
std::string Format(const char* format, ...) {
    char line[kLineLimit];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

const char* T(const char* key) { return GuiText(key); }
const char* Text(const OwnedText& text) { return text.str(); }

const char* ScanName(int32_t mode) {
    // Upper and lower case are different codes: 'M' is MBAFF, 'm' is Mixed. An unknown or zero
    // code reads as Progressive.
    switch (mode) {
        case 'M': return "MBAFF";
        case 'P': return "PAFF";
        case 'b': return "Interlaced BFF";
        case 'm': return "Mixed";
        case 't': return "Interlaced TFF";
        default: return "Progressive";
    }
}

void AddBitrate(SummarySink& sink, int64_t bitrate) {
    std::string rate = FormatContainerBitrate(bitrate);
    if (!rate.empty()) sink.Add(Format("%s: %s", T("bitrate"), rate.c_str()));
}

void AddVideoStream(SummarySink& sink, const Task& task, const VideoStreamInfo& v) {
    const char* codec = *Text(v.codec) ? Text(v.codec) : Text(task.container);
    sink.BeginGroup(Format("%s (%d): %s", T("video"), v.id, codec));
    if (*Text(v.format)) sink.Add(Format("%s: %s", T("codec"), Text(v.format)));
    if (*Text(v.profile)) sink.Add(Format("%s: %s", T("profile"), Text(v.profile)));
    AddBitrate(sink, v.bitrate);
    if (v.width && v.height) sink.Add(Format("%s: %dx%d", T("resolution"), v.width, v.height));
    if (v.darNum && v.darDen) {
        std::string aspect = Format("%s: %d:%d", T("aspect_ratio"), v.darNum, v.darDen);
        // 16:9 gives "16:9(1.78:1)"; with a denominator of 1 the ratio already reads as n:1.
        if (v.darDen != 1) aspect += Format("(%.2f:1)", static_cast<double>(v.darNum) / v.darDen);
        sink.Add(aspect);
        if (v.width) {
            // The pixel shape is the display ratio divided by width over height: 4:3 at 720x576
            // gives 4 * 576 / 720 / 3 = 1.07. Starting with a double keeps the divisions from
            // cutting.
            const double par = static_cast<double>(v.darNum) * v.height / v.width / v.darDen;
            sink.Add(Format("%s: %.2f", T("PAR"), par));
        }
    }
    const double fps = GetFPS(v.fpsNum, v.fpsDen);
    if (fps != 0.0) {
        std::string line = Format("%s: %.2f %s", T("framerate"), fps, T("fps"));
        if (v.flags & VideoVariableFrameRate) line += " (Variable)";
        else if (v.flags & VideoFrameDoubling) line += " (Doubling)";
        sink.Add(line);
    }
    sink.Add(Format("%s: %s", T("scan"), ScanName(v.scanMode)));
    sink.EndGroup();
}

void AddAudioStream(SummarySink& sink, const AudioStreamInfo& a) {
    sink.BeginGroup(Format("%s (%d): %s", T("audio"), a.id, Text(a.codec)));
    if (a.bitrate > 0) {
        // 9999 stays "9999 bps", while 128000 becomes "128.0 Kbps".
        std::string line = a.bitrate < 10000 ? Format("%s: %d bps", T("bitrate"), a.bitrate)
                                             : Format("%s: %.1f Kbps", T("bitrate"), a.bitrate * 0.001);
        if (a.bitrateMode == 1) line += " (CBR)";
        else if (a.bitrateMode == 2) line += " (VBR)";
        sink.Add(line);
    }
    if (a.sampleRate) sink.Add(Format("%s: %d Hz", T("srate"), a.sampleRate));
    if (a.channels) sink.Add(Format("%s: %d", T("channel"), a.channels));
    if (a.volume != 0.0f) {
        // The figure shown is the distance from 89: a volume of 83 gives "6.00 dB". The peak is
        // worked out the same way, but only with normalization set to 4.
        std::string line = Format("%s: %.2f dB", T("volume"), 89.0 - a.volume);
        if (GetPrefInt("audiofilter.volume.normalization") == 4 && a.peak != 0.0f)
            line += Format("/%.2f dB", 89.0 - a.peak);
        sink.Add(line);
    }
    sink.EndGroup();
}

const char* VideoModeKey(int mode) {
    static const char* const kKeys[] = {"abr", "vbr", "cbr", "twopass", "threepass"};
    // A mode out of range reads as "abr". Index 1 is the one AddVideoTarget treats as quality
    // mode, so the order must match the preference's numbers.
    return mode >= 0 && mode < 5 ? kKeys[mode] : "abr";
}

const char* EnumText(const char* key) {
    const char* text = GetPrefEnumText(key, -1);
    return text ? text : "";
}

// The video rate in kbps the estimate uses; -1 in quality mode, which has none.
int64_t AddVideoTarget(SummarySink& sink, Task* task) {
    // Disabled or copied video returns 0, which adds nothing to the estimate; -1 is kept for a
    // target without a rate to estimate from.
    if (!GetPrefInt("overall.video.enabled")) return 0;
    if (GetPrefInt("overall.video.copy")) {
        sink.Add(Format("%s: %s", T("video"), T("stream_copy")));
        return 0;
    }
    sink.BeginGroup(Format("%s: %s", T("video"), EnumText("overall.video.format")));
    sink.Add(Format("%s: %s", T("encoder"), GetCodecName(CodecKindVideoEncoder, -1, task)));
    const int mode = GetPrefInt("overall.video.mode");
    sink.Add(Format("%s: %s", T("mode"), T(VideoModeKey(mode))));
    int64_t rate = -1;
    if (mode == 1) {
        sink.Add(Format("%s: %d", T("quality"), GetPrefInt("overall.video.quality")));
    } else {
        rate = GetPrefInt("overall.video.bitrate");
        sink.Add(Format("%s: %d Kbps", T("bitrate"), static_cast<int>(rate)));
    }
    const int scaleW = GetPrefInt("videofilter.scale.width"), scaleH = GetPrefInt("videofilter.scale.height");
    // The scale size counts only when scaling is on and both sides are non-zero; otherwise the
    // first source stream's size is shown, if it is known.
    if (GetPrefInt("videofilter.scale.enabled") && scaleW && scaleH)
        sink.Add(Format("%s: %dx%d", T("resolution"), scaleW, scaleH));
    else if (task && !task->videoStreams.empty() && task->videoStreams[0].width)
        sink.Add(Format("%s: %dx%d", T("resolution"), task->videoStreams[0].width, task->videoStreams[0].height));
    if (GetPrefInt("videofilter.frame.enabled")) {
        const double fps = GetFPS(GetPrefInt("videofilter.frame.fps"), GetPrefInt("videofilter.frame.fpsScale"));
        if (fps != 0.0) sink.Add(Format("%s: %.2f %s", T("framerate"), fps, T("fps")));
        else sink.Add(Format("%s: %s", T("framerate"), T("original")));
    }
    sink.Add(Format("%s: %s", T("deint"), EnumText("videofilter.deint.mode")));
    sink.EndGroup();
    return rate;
}

int64_t AddAudioTarget(SummarySink& sink, Task* task) {
    if (!GetPrefInt("overall.audio.enabled")) return 0;
    if (GetPrefInt("overall.audio.copy")) {
        sink.Add(Format("%s: %s", T("audio"), T("stream_copy")));
        return 0;
    }
    sink.BeginGroup(Format("%s: %s", T("audio"), EnumText("overall.audio.format")));
    sink.Add(Format("%s: %s", T("encoder"), GetCodecName(CodecKindAudioEncoder, -1, task)));
    const int rate = GetEncoderProperty(CodecKindAudioEncoder);
    if (rate > 0) sink.Add(Format("%s: %d Kbps", T("bitrate"), rate));
    if (int srate = GetPrefInt("audiofilter.resample.samplerate")) sink.Add(Format("%s: %d Hz", T("srate"), srate));
    sink.EndGroup();
    // A rate of 0 or below gets no line and is returned as 0, since a negative one would lower the
    // sum in the estimate.
    return rate > 0 ? rate : 0;
}

}  // namespace

// A larger unit starts only at 10 of it and is cut to a whole number: 9999999 gives "9999 Kbps",
// 10000000 gives "10 Mbps". For 0 or less the text is empty, which AddBitrate takes as no line.
std::string FormatContainerBitrate(int64_t b) {
    if (b >= 10000000) return FormatInt(static_cast<long long>(b / 1000000)) + " Mbps";
    if (b >= 10000) return FormatInt(static_cast<long long>(b / 1000)) + " Kbps";
    if (b > 0) return FormatInt(static_cast<long long>(b)) + " bps";
    return std::string();
}

int64_t EstimateSizeKB(int64_t audioKbps, int64_t videoKbps, int64_t durationMs) {
    if (durationMs <= 0 || audioKbps + videoKbps <= 0) return 0;
    // Kilobits a second times milliseconds are bits, which 1024 and 8 turn into KB: 1128 kbps over
    // 60000 ms give 1128 * 58 / 8 = 8178. The time is divided first, so less than 1024 ms counts
    // as 0.
    return (audioKbps + videoKbps) * (durationMs / 1024) / 8;
}

TreeSummarySink::TreeSummarySink(WindowHandle tree) : tree_(tree) {}

void* TreeSummarySink::AddItem(const std::string& text) {
    // A null handle or another kind of window gives null here; BeginGroup then pushes nothing, so
    // EndGroup finds no open group.
    auto* tree = dynamic_cast<wxTreeCtrl*>(tree_);
    if (!tree) return nullptr;
    wxTreeItemId parent = parents_.empty() ? tree->GetRootItem() : wxTreeItemId(parents_.back());
    if (!parent.IsOk()) parent = tree->AddRoot(wxEmptyString);
    wxTreeItemId item = tree->AppendItem(parent, wxString::FromUTF8(text));
    // An item can only open once it has a child, so the parent is expanded after the append. The
    // root is left out, because wxTreeCtrl does not allow a hidden one to be expanded.
    if (parent != tree->GetRootItem()) tree->Expand(parent);
    return item.GetID();
}

void TreeSummarySink::Add(const std::string& text) { AddItem(text); }

void TreeSummarySink::BeginGroup(const std::string& text) {
    if (void* item = AddItem(text)) parents_.push_back(item);
}

void TreeSummarySink::EndGroup() {
    if (parents_.empty()) return;
    void* group = parents_.back();
    parents_.pop_back();
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(tree_)) tree->Expand(wxTreeItemId(group));
}

void FillSourceSummary(SummarySink& sink, Task* task, const char* label) {
    if (!task || ScanTask(task, false) != 0) {
        sink.Add(Format("(%s)", T("selfile")));
        return;
    }
    if (label) sink.BeginGroup(label);
    if (*Text(task->container)) sink.BeginGroup(Format("%s: %s", T("container"), Text(task->container)));
    else sink.BeginGroup(T("container"));
    AddBitrate(sink, task->bitrate);
    const int32_t d = task->duration;
    // For 12345 the tenths are 123 - 120 = 3, giving "12.3", cut and not rounded.
    if (d > 0) sink.Add(Format("%s: %d.%d %s", T("duration"), d / 1000, d / 100 - d / 1000 * 10, T("secs")));
    const int32_t size = task->size;
    if (size > 0) sink.Add(size < 1024 ? Format("%s: %d KB", T("fl_size"), size)
                                       : Format("%s: %d MB", T("fl_size"), size >> 10));
    if (task->overhead) sink.Add(Format("%s: %.1f%%", T("overhead"), task->overhead * 0.01));
    sink.EndGroup();
    for (const VideoStreamInfo& v : task->videoStreams) AddVideoStream(sink, *task, v);
    for (const AudioStreamInfo& a : task->audioStreams) AddAudioStream(sink, a);
    if (label) sink.EndGroup();
}

void FillTargetSummary(SummarySink& sink, Task* task) {
    sink.BeginGroup(T("target_format"));
    sink.Add(Format("%s: %s", T("container"), GetCodecName(CodecKindContainer, -1, task)));
    if (const char* muxer = GetCodecName(CodecKindMuxer, -1, task); muxer && *muxer)
        sink.Add(Format("%s: %s", T("muxer"), muxer));
    sink.EndGroup();
    const int64_t videoRate = AddVideoTarget(sink, task);
    const int64_t audioRate = AddAudioTarget(sink, task);
    if (task && task->duration > 0) {
        if (videoRate < 0) {
            sink.Add(Format("%s: N/A", T("estsize")));
        } else {
            // A source without video streams gets no video share, whatever bitrate is set.
            const int64_t video = task->videoStreams.empty() ? 0 : videoRate;
            const int64_t kb = EstimateSizeKB(audioRate, video, task->duration);
            // KB are used up to 10239; from there on MB are rounded, so 10240 gives (10240 + 512)
            // >> 10 = 10. An estimate of 0 writes no line.
            if (kb > 0 && kb < 10240) sink.Add(Format("%s: %lld KB", T("estsize"), static_cast<long long>(kb)));
            else if (kb > 0) sink.Add(Format("%s: %lld MB", T("estsize"), static_cast<long long>((kb + 512) >> 10)));
        }
    }
    // Both are cut to whole seconds before the test, so a start of 500 counts as none.
    const int start = GetPrefInt("overall.decoding.startTime") / 1000;
    const int length = GetPrefInt("overall.decoding.duration") / 1000;
    if (start || length) {
        sink.BeginGroup(T("positioning"));
        sink.Add(Format("%s: %d %s", T("startoffset"), start, T("secs")));
        if (length) sink.Add(Format("%s: %d %s", T("length"), length, T("secs")));
        sink.EndGroup();
    }
}
