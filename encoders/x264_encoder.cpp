/*
 * Translates preferences and job settings into an x264 command line, and reads the frame count
 * back from the program's error output afterwards. Prepare assembles the line piece by piece: the
 * option tables through Options, then filters, rate control, threads, input format, pass handling
 * and output each from a helper. The helpers return text with a leading space, or an empty string,
 * so they can be appended in sequence. The result depends on the job's pass, so it has to be built
 * anew for each one.
 */
#include "encoders/x264_encoder.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/player_options.h"

#include <string_view>

namespace {

// Choices between bars are picked by position, starting at 0: profile 0 adds nothing, 1 is
// baseline and 4 is high10, which agrees with the profile tests in Prepare. Inserting a choice in
// the middle would shift those numbers.
const PrefOption kTableA[] = {
    {"videoenc.x264.profile", "|--profile baseline|--profile main|--profile high|--profile high10"},
    {"videoenc.x264.preset", "|--preset ultrafast|--preset veryfast|--preset faster|--preset fast|--preset medium"
                             "|--preset slow|--preset slower|--preset veryslow|--preset placebo"},
    {"videoenc.x264.tune", "|--tune film|--tune animation|--tune grain|--tune stillimage|--tune psnr|--tune ssim"
                           "|--tune fastdecode|--tune zerolatency"},
    {"videoenc.x264.nalhrd", "|--nal-hrd vbr|--nal-hrd cbr"},
    {"videoenc.x264.weight_p", "--weightp "},
    {"videoenc.x264.b_pyramid", "--b-pyramid none|--b-pyramid strict|--b-pyramid normal"},
    {"videoenc.x264.opengop", "--open-gop"},
    {"videoenc.x264.bluray", "--bluray-compat"},
    {nullptr, nullptr},
};

// Used only when no preset is chosen, since a preset sets these itself.
const PrefOption kTableB[] = {
    {"videoenc.x264.scenecut", "--scenecut "},
    {"videoenc.x264.rc_lookahead", "--rc-lookahead "},
    {"videoenc.x264.mbtree", "--no-mbtree|"},
    {"videoenc.x264.b_adapt", "--b-adapt "},
    {nullptr, nullptr},
};

// Picture timing is "--pic-struct" in the installed x264 (it has no "--pictiming").
const PrefOption kTableC[] = {
    {"videoenc.x264.level", "--level "},
    {"videoenc.x264.keyint", "--keyint "},
    {"videoenc.x264.keyint_min", "--min-keyint "},
    {"overall.video.bufInit", "--vbv-init "},
    {"videoenc.x264.qp_offset", "--chroma-qp-offset "},
    {"videoenc.x264.dct_decimate", "--no-dct-decimate|"},
    {"videoenc.x264.aud", "--aud"},
    {"videoenc.x264.pictiming", "--pic-struct"},
    {"videoenc.x264.cqmfile", "--cqmfile "},
    {"videoenc.x264.nr", "--nr "},
    {"videoenc.x264.deblock", "--no-deblock|"},
    {"videoenc.x264.nd", "--non-deterministic"},
    {"videoenc.x264.slices", "--slices "},
    {nullptr, nullptr},
};

// Full range is "--range pc" in the installed x264 (it has no "--fullrange").
const PrefOption kTableD[] = {
    {"videoenc.x264.spsid", "--sps-id "},
    {"videoenc.x264.overscan", "|--overscan show|--overscan crop"},
    {"videoenc.x264.videoformat", "|--videoformat component|--videoformat pal|--videoformat ntsc"
                                  "|--videoformat secam|--videoformat mac"},
    {"videoenc.x264.fullrange", "--range pc"},
    {"videoenc.x264.colorprim", "--colorprim "},
    {"videoenc.x264.transfer", "--transfer "},
    {"videoenc.x264.colormatrix", "--colormatrix "},
    {"videoenc.x264.chromaloc", "--chromaloc "},
    {"videoenc.x264.aq_mode", "--aq-mode "},
    {"videoenc.x264.aq_strength", "--aq-strength 0.5|--aq-strength 1.0|--aq-strength 1.5"},
    {nullptr, nullptr},
};

// The order of the first two entries matters: a fast first pass starts reading at entry 1 or 2 to
// leave out "--subme", or "--subme" and "--me". Keep them at the front.
const PrefOption kTableE[] = {
    {"videoenc.x264.subq", "--subme "},
    {"videoenc.x264.me", "--me dia|--me hex|--me umh|--me esa|--me tesa"},
    {"videoenc.x264.me_range", "--merange "},
    {"videoenc.x264.no_chroma_me", "--no-chroma-me"},
    {"videoenc.x264.fast_pskip", "--no-fast-pskip|"},
    {nullptr, nullptr},
};

// What is still passed beside a named preset; Prepare leaves it out for baseline, which has
// neither B-frames nor CABAC.
const PrefOption kTableF[] = {
    {"videoenc.x264.bframes", "--bframes "},
    {"videoenc.x264.cabac", "--no-cabac|"},
    {nullptr, nullptr},
};

// For profile 0, where no profile limits the tools, so partitions and the 8x8 transform are open
// to choice.
const PrefOption kTableP0[] = {
    {"videoenc.x264.bframes", "--bframes "},
    {"videoenc.x264.cabac", "--no-cabac|"},
    {"videoenc.x264.trellis", "--trellis "},
    {"videoenc.x264.weight_b", "--weightb"},
    {"videoenc.x264.direct_pred", "--direct none|--direct spatial|--direct temporal|--direct auto"},
    {"videoenc.x264.mixed_refs", "--mixed-refs"},
    {"videoenc.x264.allpart", "--partitions all"},
    {"videoenc.x264.p8x8dct", "--8x8dct"},
    {nullptr, nullptr},
};

// For main, which has no 8x8 transform. High uses this table too, with all partitions and
// "--8x8dct" put in front as fixed options.
const PrefOption kTableP2[] = {
    {"videoenc.x264.bframes", "--bframes "},
    {"videoenc.x264.cabac", "--no-cabac|"},
    {"videoenc.x264.direct_pred", "--direct none|--direct spatial|--direct temporal|--direct auto"},
    {"videoenc.x264.mixed_refs", "--mixed-refs"},
    {"videoenc.x264.trellis", "--trellis "},
    {"videoenc.x264.weight_b", "--weightb"},
    {nullptr, nullptr},
};

const PrefOption kTableG[] = {
    {"videoenc.x264.constrained", "--constrained-intra"},
    {"videoenc.x264.fakeInterlaced", "--fake-interlaced"},
    {nullptr, nullptr},
};

std::string Options(const PrefOption* table) { return ThePrefs().BuildOptionsSpaced(table); }

// The crop and resize items of "--video-filter", or nothing.
std::string VideoFilter(const Task& task) {
    // Without a source stream there is no size to crop from or compare with.
    if (task.videoStreams.empty()) return std::string();
    const VideoStreamInfo& source = task.videoStreams.front();
    int32_t width = 0, height = 0;
    task.GetOutputSize(&width, &height);
    std::string chain;
    const int cropMode = GetPrefInt("videofilter.crop.mode");
    CropRect crop, expand;
    OutputPicture output{width, height, 0.0f, std::string()};
    // The rectangle holds a position and a size, but the filter wants the margins left, top, right
    // and bottom. A 1920x800 rectangle at 0,140 in a 1920x1080 source becomes "crop:0,140,0,140".
    if (cropMode && ComputeCropExpand(task, output, crop, expand) && !crop.IsNone())
        chain += "/crop:" + FormatInt(crop.x) + "," + FormatInt(crop.y) + "," +
                 FormatInt(source.width - crop.width - crop.x) + "," +
                 FormatInt(source.height - crop.height - crop.y);
    if (width && height) {
        // A resize is asked for only when the size would really change. With scaling enabled the
        // comparison is with the cropped picture, so an output of 1920x800 after the crop above
        // adds none. A zero crop dimension keeps that of the source.
        int32_t compareWidth = source.width, compareHeight = source.height;
        if (GetPrefInt("videofilter.scale.enabled") && cropMode) {
            if (crop.width) compareWidth = crop.width;
            if (crop.height) compareHeight = crop.height;
        }
        if (width != compareWidth || height != compareHeight)
            chain += "/resize:" + FormatInt(width) + "," + FormatInt(height);
    }
    // Each item was added with a slash in front, which serves as the separator; the first slash is
    // dropped here.
    return chain.empty() ? chain : " --video-filter " + chain.substr(1);
}

// Works out the thread option. For the last pass with 8 processors, 8 * 3 / 2 gives 12; a
// 3840x2160 source encoded at 1280x720 has more than four times the pixels, which takes one off;
// with 4 parallel workers and adjustment on, 11 / 4 + 1 gives "--threads 3".
std::string Threads(const TranscodeJob& job, const Task* task, int processors, bool lastPass) {
    const int threads = GetPrefInt("videoenc.x264.threads");
    // A set preference wins over everything below; a negative one counts as 1.
    if (threads != 0) return " --threads " + FormatInt(threads > 1 ? threads : 1);
    if (!lastPass) return " --threads auto";
    int count = processors * 3 / 2;
    if (task && !task->videoStreams.empty()) {
        const VideoStreamInfo& source = task->videoStreams.front();
        // Widened before multiplying so that large pictures cannot overflow an int.
        const int64_t sourcePixels = static_cast<int64_t>(source.width) * source.height;
        const int64_t encodedPixels = static_cast<int64_t>(job.format.width) * job.format.height;
        if (sourcePixels > 4 * encodedPixels && count > 1) --count;
    }
    const int workers = GetEngineHost().parallelWorkers;
    if (workers > 1 && GetPrefInt("overall.task.adjustThreads")) count = count / workers + 1;
    if (count > 1) return " --threads " + FormatInt(count);
    // A count of 0, from a processor count of 0, leaves the choice to x264. With worker adjustment
    // the + 1 above keeps 0 from arising.
    return count == 0 ? " --threads auto" : " --threads 1";
}

std::string RateControl(int mode) {
    int buffer = GetPrefInt("overall.video.bufSize");
    const int bitrate = GetPrefInt("overall.video.bitrate");
    // Constant bitrate: the peak equals the average, and a missing buffer size becomes half a
    // second of the stream, 2000 kbit at 4000 kbit/s.
    if (mode == 2)
        return " --bitrate $(VideoBitrate) --vbv-maxrate $(VideoBitrate) --vbv-bufsize " +
               FormatInt(buffer ? buffer : bitrate / 2) + " --qcomp 0";
    std::string text;
    const int maxrate = GetPrefInt("overall.video.maxrate");
    // A peak rate has no effect in x264 without a buffer size, so one is derived from the bitrate
    // when none is set.
    if (maxrate > 0) {
        text += " --vbv-maxrate " + FormatInt(maxrate);
        if (buffer == 0) buffer = bitrate / 2;
    }
    if (buffer > 0) text += " --vbv-bufsize " + FormatInt(buffer);
    // Quality runs the opposite way to CRF: 100 gives 0, 60 gives 20 and 0 gives 50. The division
    // drops the half, so 59 gives 20 as well.
    if (mode == 1) return text + " --crf " + FormatInt((100 - GetPrefInt("overall.video.quality")) / 2);
    // The preference is held in hundredths: 60 becomes 0.6.
    return text + " --bitrate $(VideoBitrate) --qcomp " + FormatGeneral(GetPrefInt("videoenc.x264.qcomp") / 100.0);
}

std::string PassesAndOutput(int mode, int pass) {
    const std::string dest = " -o \"$(DestFile)\"";
    const std::string stats = " --stats \"$(PassLogFile)\"";
    const std::string nowhere = std::string(" -o ") + kNullOutput;
    // A single pass can still profit from statistics made earlier: when a file is named, it is
    // read as by a second pass.
    if (mode == 0) {
        const char* statsFile = GetPrefString("videoenc.x264.usePassLogFile");
        std::string text;
        if (statsFile && *statsFile) text = " --stats " + QuotedValue(statsFile) + " --pass 2";
        return text + dest;
    }
    if (mode == 3) return stats + (pass == 1 ? " --pass 1" + nowhere : " --pass 2" + dest);
    // x264's own pass numbers are not in running order: 3 reads the statistics and rewrites them,
    // 2 only reads them. The middle pass is therefore "--pass 3" and the final one "--pass 2".
    if (mode == 4) {
        if (pass == 1) return stats + " --pass 1" + nowhere;
        if (pass == 2) return stats + " --pass 3" + nowhere;
        return stats + " --pass 2" + dest;
    }
    return dest;
}

// Null marks a colour space that cannot be passed on, 4 among them; Prepare refuses the job on it.
const char* InputColorSpace(int colorSpace) {
    switch (colorSpace) {
        case 0: return " --input-csp i420";
        case 1: return " --input-csp yv12";
        case 2: return " --input-csp i422";
        case 3: return " --input-csp i444";
        case 5: return " --input-csp rgb";
        case 6: return " --input-csp bgr";
        default: return nullptr;
    }
}

// 30000 over 1001 gives "30000/1001"; a denominator of 1 is left out, so 25 over 1 gives "25".
std::string FrameRate(const VideoFormat& format) {
    std::string text = " --fps " + FormatInt(format.fpsNum);
    if (format.fpsDen > 1) text += "/" + FormatInt(format.fpsDen);
    return text;
}

}  // namespace

CX264::CX264() {
    flags = VideoEncVideoOnStdin | VideoEncVideoOnly | VideoEncNoConsole;
    reportsFrames = true;
    extension = "264";
}

// Returns -1 when there is no process or no such line. The search runs backwards through the kept
// tail and stops at position 0, where at - 1 would wrap round.
int64_t CX264::EncodedFrames() {
    if (!process) return -1;
    const std::string tail = process->GetStderrTail();
    constexpr std::string_view kLead = "encoded ";
    // The last such line counts; an earlier "encoded" in another message is passed over.
    for (size_t at = tail.rfind(kLead); at != std::string::npos;
         at = at > 0 ? tail.rfind(kLead, at - 1) : std::string::npos) {
        const char* number = tail.c_str() + at + kLead.size();
        const char* end = number;
        while (*end >= '0' && *end <= '9') ++end;
        // Both a digit and the word after it are required: "encoded 250 frames, " gives 250, while
        // "encoded " before other text sends the search further back.
        if (end != number && std::string_view(end).starts_with(" frames")) return ParseLeadingInt64(number);
    }
    return -1;
}

std::string CX264::GetVersionInfo(Task*) {
    return GetToolOutput(GetPrefString("videoenc.x264.path"), "--version", nullptr, nullptr);
}

bool CX264::Prepare(TranscodeJob* job) {
    if (!job || job->pass > job->passes) return false;
    const char* inputColorSpace = InputColorSpace(job->colorSpace);
    if (!inputColorSpace) return RefusePrepare(job, "csp_incompatible");
    const Task* task = job->task;
    const bool lastPass = job->pass >= job->passes;
    // Legacy leaves out the tables A, B and G, the psy and frame packing options, and describes
    // the raw input after the file name instead of by options.
    const bool legacy = GetPrefInt("videoenc.x264.legacy") != 0;
    const int profile = GetPrefInt("videoenc.x264.profile");
    const int preset = GetPrefInt("videoenc.x264.preset");
    const int mode = GetPrefInt("overall.video.mode");

    std::string cmd = QuoteArgument(GetPrefString(profile == 4 ? "videoenc.x264.path10bit" : "videoenc.x264.path"));
    if (legacy) {
        cmd += " --no-psnr --no-ssim";
    } else {
        cmd += " --no-progress" + Options(kTableA);
        // The installed x264 makes High 10 only when told the depth.
        if (profile == 4) cmd += " --output-depth 10";
        if (preset == 0) cmd += Options(kTableB);
    }
    if (appliesVideoFilters && task) cmd += VideoFilter(*task);
    cmd += Options(kTableC);
    const std::string references = " --ref " + FormatInt(GetPrefInt("videoenc.x264.frameref"));
    // A preset already settles the analysis options, so little is added to it. Without one, or in
    // legacy mode, they are spelled out from the tables.
    if (preset != 0 && !legacy) {
        if (profile != 1) cmd += Options(kTableF);
        if (lastPass) cmd += references;
    } else {
        if (!lastPass) {
            const int turbo = GetPrefInt("videoenc.x264.turbo");
            // Moving the start of the table skips its first entries: turbo 1 drops "--subme",
            // turbo 2 also drops "--me" and gets a fixed "--subme 1". Any other value adds nothing
            // from this table.
            if (turbo >= 0 && turbo <= 2) cmd += Options(kTableE + turbo);
            if (turbo == 2) cmd += " --subme 1";
        } else {
            cmd += Options(kTableD) + Options(kTableE);
        }
        // Profile 4 has no case, so it gets none of these options.
        switch (profile) {
            case 0: cmd += Options(kTableP0); break;
            case 1: cmd += " --bframes 0 --no-cabac"; break;
            case 2: cmd += Options(kTableP2); break;
            case 3: cmd += " --partitions all --8x8dct" + Options(kTableP2); break;
            default: break;
        }
        if (lastPass) cmd += references;
    }
    if (!legacy) {
        if (GetPrefInt("videoenc.x264.psy"))
            cmd += " --psy-rd " + FormatGeneral(GetPrefFloat("videoenc.x264.psy_rd")) + ":" +
                   FormatGeneral(GetPrefFloat("videoenc.x264.psy_trellis"));
        else
            cmd += " --no-psy";
        // With two stacked sources the stack mode alone decides: the preference is not consulted,
        // even for a mode without a case.
        if (job->stackedSources == 2) {
            switch (GetPrefInt("overall.stack.mode")) {
                case 1: cmd += " --frame-packing 3"; break;
                case 2: cmd += " --frame-packing 4"; break;
                case 5: cmd += " --frame-packing 5"; break;
                default: break;
            }
        } else if (int packing = GetPrefInt("videoenc.x264.framePacking")) {
            cmd += " --frame-packing " + FormatInt(packing);
        }
        cmd += Options(kTableG);
    }
    const int alpha = GetPrefInt("videoenc.x264.deblockAlpha"), beta = GetPrefInt("videoenc.x264.deblockBeta");
    // Offsets mean nothing while the filter is off, which table C has then already said with
    // "--no-deblock".
    if (GetPrefInt("videoenc.x264.deblock") && (alpha || beta))
        cmd += " --deblock " + FormatInt(alpha) + ":" + FormatInt(beta);
    cmd += RateControl(mode);
    // x264 refuses a sample aspect of 0:0; an unknown aspect is left to it.
    if (job->format.aspectNum > 0 && job->format.aspectDen > 0)
        cmd += " --sar " + FormatInt(job->format.aspectNum) + ":" + FormatInt(job->format.aspectDen);
    cmd += Threads(*job, task, GetThreadCount(), lastPass);
    // The user's own options follow the generated encoding settings but precede the input
    // description, pass and output options.
    const char* extra = GetPrefString("videoenc.x264.options");
    if (extra && *extra) cmd += std::string(" ") + extra;
    // Raw frames carry no header, so size, rate and colour layout have to be stated.
    if (!legacy && videoFormat) {
        cmd += " --demuxer raw --input-res " + FormatInt(videoFormat->width) + "x" + FormatInt(videoFormat->height) +
               FrameRate(*videoFormat) + inputColorSpace;
        // A field order that is not given is no reason to encode interlaced.
        if (GetPrefInt("videofilter.deint.mode") == 0) {
            if (videoFormat->fieldOrder == 't') cmd += " --tff";
            if (videoFormat->fieldOrder == 'b') cmd += " --bff";
        }
    }
    cmd += PassesAndOutput(mode, job->pass);
    cmd += takesVideo ? " -" : " \"$(SourceFile)\"";
    // The older form wants the size as an argument directly behind the input, so this must stay
    // last.
    if (legacy && videoFormat)
        cmd += " " + FormatInt(videoFormat->width) + "x" + FormatInt(videoFormat->height) + FrameRate(*videoFormat);
    commandTemplate = cmd;
    return true;
}
