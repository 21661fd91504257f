/*
 * Builds FFmpeg command lines for one or two passes and reads the bitrate back from the console.
 * Prepare checks the job, then fills two strings: inputs, where a counter follows FFmpeg's
 * numbering of the inputs, and out, which takes the output options from the helpers. Both are
 * joined at the end, with placeholders left for file names and the bitrate. Sound and the real
 * output file belong to the last pass; an earlier pass writes to kNullOutput. ParseOutput works
 * separately, on the text of the running tool.
 */
#include "encoders/ffmpeg_encoder.h"

#include "core/host/engine_host.h"
#include "core/job/frame_rate.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "encoders/command_encoder.h"
#include "encoders/console_figures.h"
#include "encoders/ffmpeg_names.h"
#include "encoders/video_encoder_factory.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

#include <numeric>
#include <string_view>

namespace {

// Besides its own names, the labels "overall.video.format" gives the formats
// the codec table maps: "WMV 7", "Dirac" and "H.261".
constexpr const char* kFormats =
    "MP3|LC-AAC|Vorbis|WMA 7|WMA 8|AC-3|MP2|AMR|ALAC|FLAC|PCM|ADPCM|Sonic|Sonic LS|H.264|MPEG1|MPEG2|MPEG4|Xvid|"
    "Flash Video|Theora|WebM|WMV 7|WMV 8|RealVideo|Dirac|Dirac Video|H.261|H.263|H.263+|MS-MPEG4-V2|DV Video|"
    "Motion JPEG|Lossless JPEG|Huffyuv|Snow|AVI|MP4|M4V|MKV|MPEG1|MPEG2|MPEG TS|FLV|F4V|ASF|3GP|3GP2|MOV|OGG|MJPEG|"
    "RealMedia|DV|NUT|Raw Video";

const PrefOption kTableT[] = {
    {"videoenc.ffmpeg.copyts", "-copyts"},
    {"videoenc.ffmpeg.ps", "-ps "},
    {nullptr, nullptr},
};

// The installed FFmpeg names noise reduction -noise_reduction and has no -qns.
const PrefOption kTableM[] = {
    {"videoenc.ffmpeg.me_range", "-me_range "},
    {"videoenc.ffmpeg.mbd", "-mbd "},
    {"videoenc.ffmpeg.nr", "-noise_reduction "},
    {"videoenc.ffmpeg.keyint", "-g "},
    {"videoenc.ffmpeg.qcomp", "-qcomp "},
    {"videoenc.ffmpeg.intra", "-intra_matrix "},
    {"videoenc.ffmpeg.inter", "-inter_matrix "},
    {nullptr, nullptr},
};

// Quantiser limits, which RateOptions adds only when a bitrate drives the encode; the fixed
// quantiser of mode 1 goes without them.
const PrefOption kTableQ[] = {
    {"videoenc.ffmpeg.vqmin", "-qmin "},
    {"videoenc.ffmpeg.vqmax", "-qmax "},
    {nullptr, nullptr},
};

// Rounds down to an even number, 721 to 720, and turns negatives into 0. Pictures in 4:2:0 store
// colour at half size, so odd sizes and offsets do not fit.
std::string Even(int32_t value) { return FormatInt(value > 0 ? value & ~1 : 0); }

// The preset folder with a trailing '/', under the program folder unless absolute.
std::string PresetFolder() {
    std::string folder = GetPrefString("videoenc.ffmpeg.presetDir");
    if (folder.empty() || folder.front() != '/') folder = GetAppPath() + folder;
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Turns a list separated by semicolons into one -fpre option per file, in list order. The name
// libx264-main becomes libx264-main.ffpreset in the preset folder, while an absolute path is used
// as it stands. Empty items, as in "a;;b", are skipped.
std::string PresetFiles(const std::string& list) {
    std::string out;
    const std::string folder = PresetFolder();
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        // After the last item start becomes the list's size plus 1, which ends the loop. An empty
        // list runs it once and adds nothing.
        start = end + 1;
        if (item.empty()) continue;
        if (item.front() != '/') {
            item = folder + item;
            if (item.find(".ffpreset") == std::string::npos) item += ".ffpreset";
        }
        out += " -fpre " + QuotedValue(item);
    }
    return out;
}

// The motion search by "videoenc.ffmpeg.me"; libx264 knows only its own
// searches, so the others become its nearest one.
std::string MotionSearch(int format) {
    // Both arrays are indexed by the same preference and must keep eight entries in the same
    // order. A value of 6 gives epzs, but dia for H.264.
    static const char* const kSearches[] = {"zero", "phods", "log", "x1", "hex", "umh", "epzs", "full"};
    static const char* const kX264Searches[] = {"dia", "dia", "dia", "dia", "hex", "umh", "dia", "esa"};
    const int me = GetPrefInt("videoenc.ffmpeg.me");
    // A value outside the arrays adds no option and leaves the search to FFmpeg.
    if (me < 0 || me > 7) return std::string();
    return std::string(" -me_method ") + (format == VideoCodecH264 ? kX264Searches : kSearches)[me];
}

// Table M and the per-format extras, or the chosen preset files.
std::string MotionOptions(int format, bool interlaced) {
    const std::string chosen = GetPrefString("videoenc.ffmpeg.preset");
    // Chosen preset files replace everything below: the search, table M, level, profile, B-frames
    // and the interlacing flags.
    if (!chosen.empty()) return PresetFiles(chosen);
    std::string out = MotionSearch(format) + ThePrefs().BuildOptionsSpaced(kTableM);
    // Flags are collected and written as one option, for example "+ilme+ildct+aic" for interlaced
    // MPEG-4 with AIC.
    std::string flags = interlaced ? "+ilme+ildct" : "";
    if (format == VideoCodecH264) {
        const int level = GetPrefInt("videoenc.x264.level");
        if (level) out += " -level " + FormatInt(level);
        const int profile = GetPrefInt("videoenc.x264.profile");
        // The default preset comes first, so the profile's file can then override single values in
        // it.
        out += PresetFiles(profile == 1   ? "libx264-default;libx264-baseline"
                           : profile == 2 ? "libx264-default;libx264-main"
                                          : "libx264-default");
    } else if (format == VideoCodecXvid || format == VideoCodecMpeg4 || format == VideoCodecH263) {
        // Data partitioning is a private option of these encoders now; AIC stays a flag.
        if (GetPrefInt("videoenc.ffmpeg.part")) out += " -data_partitioning 1";
        if (GetPrefInt("videoenc.ffmpeg.aic")) flags += "+aic";
        out += " -bf " + FormatInt(GetPrefInt("videoenc.ffmpeg.bframes"));
    }
    if (!flags.empty()) out += " -flags " + flags;
    return out;
}

std::string RateOptions(int format, int mode, const TranscodeJob& job) {
    std::string out;
    if (mode == 1) {
        // Maps quality to a quantiser in which lower is better: 100 gives 0, 50 gives 15 and 1
        // gives 31.
        const int q = ((101 - GetPrefInt("overall.video.quality")) * 31) / 100;
        out += (format == VideoCodecH264 ? " -qp " : " -q:v ") + FormatInt(q);
    } else {
        out += " -b:v $(VideoBitrate*1K)" + ThePrefs().BuildOptionsSpaced(kTableQ);
    }
    const int bitrate = GetPrefInt("overall.video.bitrate");
    int buffer = GetPrefInt("overall.video.bufSize");
    if (mode == 0 || mode == 1) {
        const int maxrate = GetPrefInt("overall.video.maxrate");
        if (maxrate > 0) {
            // The preferences count in thousands of bits. The product is taken in 64 bits because
            // a rate above 2147483 would overflow an int.
            out += " -maxrate " + FormatInt(static_cast<int64_t>(maxrate) * 1000);
            // A maximum rate needs a buffer to be measured against. Without one set, half a second
            // is used: a bitrate of 2000 gives 1000, written as 1000000 bits.
            if (buffer == 0) buffer = bitrate / 2;
        }
        const int minrate = GetPrefInt("overall.video.minrate");
        if (minrate > 0) out += " -minrate " + FormatInt(static_cast<int64_t>(minrate) * 1000);
        if (buffer > 0) out += " -bufsize " + FormatInt(static_cast<int64_t>(buffer) * 1000);
        const int tolerance = GetPrefInt("videoenc.ffmpeg.vbt");
        if (tolerance) out += " -bt " + FormatInt(static_cast<int64_t>(tolerance) * 1000);
    } else if (mode == 2) {
        const int64_t size = buffer < 1 ? static_cast<int64_t>(bitrate) * 1000 / 2 : static_cast<int64_t>(buffer) * 1000;
        // Minimum and maximum both equal the target, which makes the rate constant, so the maxrate
        // and minrate preferences are not read in this mode.
        out += " -bufsize " + FormatInt(size) + " -minrate $(VideoBitrate*1K) -maxrate $(VideoBitrate*1K)";
    } else if (mode == 3) {
        // Both passes must name the same log file, because the second reads the statistics that
        // the first wrote.
        out += " -pass " + FormatInt(job.pass) + " -passlogfile \"$(PassLogFile)\"";
    }
    return out;
}

// Deinterlacing, crop, borders and scaling as one filter chain.
std::string PictureFilters(const Task& task) {
    // Each filter is added with a leading comma, and the last line drops the first one. The order
    // counts: borders are sized for the cropped picture, and scaling applies to the result of
    // both.
    std::string chain;
    const int deint = GetPrefInt("videofilter.deint.mode");
    // A task without video streams counts as not progressive, so mode 2 deinterlaces it.
    const bool progressive = !task.videoStreams.empty() && task.videoStreams.front().scanMode == 'p';
    if (deint == 1 || (deint == 2 && !progressive)) chain += ",yadif";
    int32_t width = 0, height = 0;
    task.GetOutputSize(&width, &height);
    CropRect crop, expand;
    if (!task.videoStreams.empty() &&
        ComputeCropExpand(task, OutputPicture{width, height, 0.0f, std::string()}, crop, expand)) {
        const VideoStreamInfo& source = task.videoStreams.front();
        int32_t pictureWidth = source.width, pictureHeight = source.height;
        if (!crop.IsNone()) {
            // A width of 0 means everything right of the offset: a 720 wide source cropped at 8
            // leaves 712.
            pictureWidth = crop.width ? crop.width : source.width - crop.x;
            pictureHeight = crop.height ? crop.height : source.height - crop.y;
            chain += ",crop=" + Even(pictureWidth) + ":" + Even(pictureHeight) + ":" + Even(crop.x) + ":" + Even(crop.y);
        }
        if (!expand.IsNone()) {
            // A border width of 0 means the picture plus its left offset: 712 with an offset of 4
            // gives 716, with no border on the right.
            const int32_t padWidth = expand.width ? expand.width : pictureWidth + expand.x;
            const int32_t padHeight = expand.height ? expand.height : pictureHeight + expand.y;
            chain += ",pad=" + Even(padWidth) + ":" + Even(padHeight) + ":" + Even(expand.x) + ":" + Even(expand.y);
        }
    }
    if (width && height) chain += ",scale=" + FormatInt(width) + ":" + FormatInt(height);
    // An empty chain gives no -vf at all, as FFmpeg does not accept the option without a filter.
    return chain.empty() ? chain : " -vf " + chain.substr(1);
}

// The display aspect of the job's picture as a reduced fraction.
std::string AspectOption(const VideoFormat& format) {
    if (format.width <= 0 || format.height <= 0) return std::string();
    // The products are formed in 64 bits. For 720x576 with pixel aspect 16:15 they are 11520 and
    // 8640, whose divisor 2880 leaves 4:3.
    int64_t w = format.width, h = format.height;
    if (format.aspectNum >= 1 && format.aspectDen >= 1) {
        w *= format.aspectNum;
        h *= format.aspectDen;
    }
    const int64_t d = std::gcd(w, h);
    return " -aspect " + FormatInt(w / d) + ":" + FormatInt(h / d);
}

std::string ThreadOption(CVideoEncoder& encoder, int format) {
    if (format != VideoCodecH264 && format != VideoCodecXvid && format != VideoCodecMpeg4) return std::string();
    int threads = GetPrefInt("videoenc.ffmpeg.threads");
    const int workers = GetEngineHost().parallelWorkers;
    // Shares the threads among parallel workers and adds one so that the result does not drop to
    // 0: 8 threads for 3 workers give 3, and an unset 0 gives 1.
    if (workers > 1 && GetPrefInt("overall.task.adjustThreads")) threads = threads / workers + 1;
    if (threads) return " -threads " + FormatInt(threads);
    const int count = encoder.GetThreadCount();
    // With no number set, one and a half times the encoder's own count is used, so 4 becomes 6. A
    // count of 1 adds no option.
    return count > 1 ? " -threads " + FormatInt(count * 3 / 2) : std::string();
}

}  // namespace

CFFmpeg::CFFmpeg() {
    flags = VideoEncConsoleStderr | VideoEncAudioPipe | VideoEncReportsBitrate | VideoEncAudioInOutput |
            VideoEncCopyMode;
    // Must agree with the yuv4mpegpipe input format that Prepare names for piped video.
    framing = kFramingY4m;
}

const char* CFFmpeg::GetExtension() {
    const std::string_view format = GetPrefString("videoenc.ffmpeg.format");
    // The name is kept in a member because the caller gets a pointer into it, which holds only
    // until extension changes again.
    extension = format == "psp" ? "mp4" : GetContainerExtension(container, false);
    return extension.c_str();
}

const char* CFFmpeg::GetFormats() { return kFormats; }

std::string CFFmpeg::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.ffmpeg.path"), "-version", nullptr, nullptr);
}

std::string CFFmpeg::BuildAudioOptions(TranscodeJob* job, int track) {
    if (audioSeparate || !job) return std::string();
    // Without a track number the option covers the whole sound, so Prepare need not call this
    // again for further tracks.
    if (GetPrefInt("overall.audio.copy")) return " -c:a copy";  // every track
    const int format = GetPrefInt("overall.audio.format");
    const char* codec = GetFFmpegAudioCodec(GetPrefEnumText("overall.audio.format", format));
    if (!codec) return " -an";
    // The specifier ties the options to one output track: track 1 gets -b:a:1 and -c:a:1, and its
    // neighbours keep their own settings.
    const std::string stream = ":a:" + FormatInt(track);
    std::string out = " -b" + stream + " " + FormatInt(static_cast<int64_t>(GetPrefInt("audioenc.ffmpeg.bitrate")) * 1000) +
                      " -c" + stream + " " + codec + FFmpegStrictOption(codec);
    if (appliesAudioFilters) {
        const int rate = GetPrefInt("audiofilter.resample.samplerate");
        if (rate) out += " -ar" + stream + " " + FormatInt(rate);
        // Values 1 to 3 give one channel, 4 gives two, 5 gives four and 6 gives six. Other values
        // add no option and leave the channel count alone.
        switch (GetPrefInt("overall.audio.channels")) {
            case 1:
            case 2:
            case 3: out += " -ac" + stream + " 1"; break;
            case 4: out += " -ac" + stream + " 2"; break;
            case 5: out += " -ac" + stream + " 4"; break;
            case 6: out += " -ac" + stream + " 6"; break;
            default: break;
        }
    }
    return out;
}

bool CFFmpeg::Prepare(TranscodeJob* job) {
    if (!job || job->passes > 2 || job->pass > job->passes) return false;
    const Task* task = job->task;
    const int format = GetPrefInt("overall.video.format");
    const bool hasAudio = task && !task->audioStreams.empty();
    // Flash video takes sound at these three rates only. The first audio stream is checked, and
    // only while resampling is off, since resampling changes the source's rate.
    if (format == VideoCodecFlash && hasAudio && GetPrefInt("audiofilter.resample.samplerate") == 0) {
        const int rate = task->audioStreams.front().sampleRate;
        if (rate != 11025 && rate != 22050 && rate != 44100)
            return RefusePrepare(job, "The sampling rate is not supported. Please enable resampling.");
    }
    if (job->colorSpace != 0 && job->colorSpace != 2) return RefusePrepare(job, "csp_incompatible");
    commandTemplate.clear();
    const char* codec = GetFFmpegVideoCodec(format);
    if (!codec) return false;
    const char* muxer = GetFFmpegFormatName(container);
    const bool copyVideo = GetPrefInt("overall.video.copy") != 0;
    const bool copyAudio = GetPrefInt("overall.audio.copy") != 0;
    const bool lastPass = job->pass == job->passes;

    // Every input comes before the first output option: FFmpeg binds an option to the file after it.
    std::string inputs = QuotedValue(GetPrefString("videoenc.ffmpeg.path")) + " -nostdin -hide_banner";
    int audioInput = -1;  // the input the audio tracks come from
    int audioTracks = 1;  // tracks that input holds for us
    // FFmpeg numbers its inputs from 0 in command-line order, so the counter must advance exactly
    // once for each -i added.
    int inputCount = 0;
    if (!audioSeparate) {
        if (takesAudio) {
            // Raw samples have no header, so the format, rate and channel count must stand before
            // the pipe they describe.
            inputs += " -f s16le -ar " + FormatInt(job->audioFormat.sampleRate) + " -ac " +
                      FormatInt(job->audioFormat.channels) + " -i pipe:" + FormatInt(childAudioIn);
            audioInput = inputCount++;
        } else if (task && (task->flags & TaskUsesAudioFile) && task->audioFile.get()) {
            inputs += " -i " + QuotedValue(task->audioFile.str());
            audioInput = inputCount++;
        }
    }
    const int videoInput = inputCount++;
    if (takesVideo) {
        // The YUV4MPEG2 header carries size, rate and field order.
        inputs += " -f yuv4mpegpipe -i pipe:" + FormatInt(childVideoIn);
    } else {
        inputs += " -i \"$(SourceFile)\"";
    }
    // Audio comes from its pipe or the extra file, else from the source: copied, or read by FFmpeg itself.
    bool withAudio = job->audioEnabled && job->audioTracks > 0 && lastPass && !audioSeparate;
    if (withAudio && audioInput < 0) {
        // The offset applies to a whole input: a delayed sound gets an input of its own.
        const int32_t delay = task && !task->audioStreams.empty() ? task->audioStreams.front().delay : 0;
        if (!takesVideo && delay == 0) {
            // Sound without a delay can share the input that already supplies the picture, so the
            // source is opened once.
            audioInput = videoInput;
        } else if (!takesVideo || copyAudio) {
            // The delay is in milliseconds, so 250 becomes 0.25 seconds. The option must come
            // right before the second opening of the source, or it would shift the picture too.
            if (delay != 0) inputs += " -itsoffset " + FormatDouble(delay / 1000.0);
            inputs += " -i \"$(SourceFile)\"";
            audioInput = inputCount++;
        } else {
            // Here the frames are piped, there is neither an audio pipe nor an extra file, and the
            // sound is not to be copied, so the output is made without sound.
            withAudio = false;
        }
        audioTracks = job->audioTracks;
    }

    std::string out;
    if (!takesVideo) {
        // Times are in milliseconds: 90500 becomes 90.5. As an output option, -ss makes FFmpeg
        // read from the beginning and discard up to that point.
        if (job->startTime > 0) out += " -ss " + FormatDouble(job->startTime / 1000.0);
        if (job->duration > 0) out += " -t " + FormatDouble(job->duration / 1000.0);
    }
    out += ThePrefs().BuildOptionsSpaced(kTableT);
    const std::string fourcc = GetPrefString("overall.video.fourcc");
    if (!fourcc.empty()) out += " -vtag " + QuotedValue(fourcc);
    else if (format == VideoCodecXvid) out += " -vtag XVID";
    const int mode = GetPrefInt("overall.video.mode");
    // Copied video is not decoded, so motion, rate, filter and aspect options are left out.
    if (!copyVideo) {
        const bool interlaced = job->format.fieldOrder == 't' || job->format.fieldOrder == 'b';
        out += MotionOptions(format, interlaced);
        // The field order is either 't' or 'b' at this point, so everything except 't' means
        // bottom field first.
        if (interlaced) out += job->format.fieldOrder == 't' ? " -top 1" : " -top 0";
        out += RateOptions(format, mode, *job);
        const std::string rate = task ? GetFrameRateText(task) : std::string();
        if (!rate.empty()) out += " -r " + rate;
        if (appliesVideoFilters && task) out += PictureFilters(*task);
        out += AspectOption(job->format);
    }
    if (withAudio) {
        out += BuildAudioOptions(job, 0);
    } else {
        out += " -an";
    }
    out += ThreadOption(*this, format);
    const std::string extra = GetPrefString("videoenc.ffmpeg.options");
    // The user's text goes in unquoted, so it can hold several options. It follows the generated
    // picture and sound settings but precedes the codec and the muxer.
    if (!extra.empty()) out += " " + extra;
    out += std::string(" -vcodec ") + codec + FFmpegStrictOption(codec);
    if (muxer) out += std::string(" -f ") + muxer;

    // A map per stream once the streams come from more than one input or there are further tracks.
    if (withAudio && (inputCount > 1 || audioTracks > 1)) {
        // With piped sound as input 0 and video as input 1 this gives "-map 1:v:0 -map 0:a:0". The
        // first -map turns off FFmpeg's automatic choice, so the picture must be mapped as well.
        const std::string from = " -map " + FormatInt(audioInput) + ":a:";
        out += " -map " + FormatInt(videoInput) + ":v:0";
        // The swap applies only to exactly two copied tracks; otherwise they keep their order.
        if (copyAudio && audioTracks == 2 && GetPrefInt("overall.audio.reverseTracks"))
            out += from + "1" + from + "0";
        else
            for (int track = 0; track < audioTracks; ++track) out += from + FormatInt(track);
        // Track 0 already has its options from the call above, so the encoded tracks after it
        // start at 1.
        if (!copyAudio)
            for (int track = 1; track < audioTracks; ++track) out += BuildAudioOptions(job, track);
    }
    out += lastPass ? " -y \"$(DestFile)\"" : std::string(" -y ") + kNullOutput;
    commandTemplate = inputs + out;
    return true;
}

void CFFmpeg::ParseOutput(const char* text, int length, VideoProgress* statistics) {
    int bitrate = 0;
    // A status line with "bitrate= 1205.3kbits/s" stores 1205. A missing figure or a 0 keeps the
    // last known value.
    if (statistics && ReadStatusFigure(text, length, "bitrate=", &bitrate) && bitrate != 0)
        statistics->videoBitrate = bitrate;
}
