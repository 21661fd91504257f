/*
 * Runs ffmpeg as a child process that decodes a task into a YUV4MPEG2 stream on a pipe. OpenVideo
 * builds the command line and starts the tool, ReadHeader then takes the format from the stream,
 * and Close ends both process and pipe. The picture filters are built separately and enter the
 * command line either as a plain chain or behind the filter that joins several inputs.
 */
#include "sources/ffmpeg_video_source.h"

#include "core/tools/child_process.h"
#include "core/media/color_space.h"
#include "core/job/frame_rate.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

namespace {

// Clears the lowest bit, rounding down: 7 becomes 6. Edges stay even because one 4:2:0 chroma
// sample covers two pixels each way.
int32_t Even(int32_t value) { return value & ~1; }

std::string Number(int32_t value) { return FormatInt(value); }

}  // namespace

std::string BuildFFmpegPictureFilters(Task* task) {
    if (!task || task->videoStreams.empty()) return std::string();
    const VideoStreamInfo& video = task->videoStreams.front();
    std::string chain;
    auto add = [&chain](const std::string& filter) { chain += (chain.empty() ? "" : ",") + filter; };

    const int deint = GetPrefInt("videofilter.deint.mode");
    // Mode 1 always deinterlaces. Mode 2 does so unless the stream is marked progressive, so an
    // unknown scan mode counts as interlaced.
    if (deint == 1 || (deint == 2 && video.scanMode != 'p')) add("yadif");

    // The picture as it stands after each step.
    int32_t width = video.width, height = video.height;
    CropRect crop, expand;
    const OutputPicture output = TaskOutputPicture(task);
    if (ComputeCropExpand(*task, output, crop, expand)) {
        // Turns a crop rectangle into even margins. A 720x576 picture cropped to 704x432 at 8,72
        // loses 8 on the right and 72 at the bottom, giving "crop=704:432:8:72". A crop width or
        // height of 0 leaves the right or bottom edge uncut.
        if (!crop.IsNone()) {
            const int32_t left = Even(crop.x), top = Even(crop.y);
            int32_t right = 0, bottom = 0;
            if (crop.width != 0 && Even(video.width - crop.width - crop.x) > 0)
                right = Even(video.width - crop.width - crop.x);
            if (crop.height != 0 && Even(video.height - crop.height - crop.y) > 0)
                bottom = Even(video.height - crop.height - crop.y);
            width = video.width - left - right;
            height = video.height - top - bottom;
            if (width > 0 && height > 0)
                add("crop=" + Number(width) + ":" + Number(height) + ":" + Number(left) + ":" + Number(top));
        }
        // The same for borders: 720x400 placed at 0,88 in 720x576 gets 88 rows above and below,
        // giving "pad=720:576:0:88".
        if (!expand.IsNone()) {
            const int32_t left = expand.x ? Even(expand.x) : 0, top = expand.y ? Even(expand.y) : 0;
            int32_t right = 0, bottom = 0;
            if (expand.width != 0 && Even(expand.width - video.width - expand.x) > 0)
                right = Even(expand.width - video.width - expand.x);
            if (expand.height != 0 && Even(expand.height - video.height - expand.y) > 0)
                bottom = Even(expand.height - video.height - expand.y);
            // Rounding can reduce a one-pixel border to nothing, and then no pad filter is needed.
            if (left || top || right || bottom) {
                width += left + right;
                height += top + bottom;
                add("pad=" + Number(width) + ":" + Number(height) + ":" + Number(left) + ":" + Number(top));
            }
        }
    }

    if (GetPrefInt("videofilter.scale.enabled")) {
        const int32_t w = output.width, h = output.height;
        // With shrinkOnly set, one smaller side is enough for scaling to take place, even if the
        // other side grows.
        if (w != 0 && h != 0 && (w != video.width || h != video.height) &&
            (!GetPrefInt("videofilter.scale.shrinkOnly") || w < video.width || h < video.height)) {
            add("scale=" + Number(w) + ":" + Number(h));
            width = w;
            height = h;
        }
    }
    // The frames leave as 4:2:0, whose encoders take no odd last row or column.
    const int32_t madeWidth = width, madeHeight = height;
    // Adjusts both sizes in place: 853x480 becomes 852x480 and adds "crop=852:480:0:0". It comes
    // last so that it sees the size left by all the earlier steps.
    FitToChromaSamples(kColorI420, &width, &height);
    if (width > 0 && height > 0 && (width != madeWidth || height != madeHeight))
        add("crop=" + Number(width) + ":" + Number(height) + ":0:0");
    return chain;
}

// The order of the options matters: ffmpeg applies those after the input to the output, so
// everything added behind -i shapes the decoded stream.
std::string CFFmpegVideoSource::BuildCommandLine(Task* task, TranscodeJob* job, int writeFd) {
    std::string line = QuotedToolPath("videoenc.ffmpeg.path");
    // Without the feed the tool must keep off the program's own standard input.
    const char* path = task ? task->source.str() : "";
    // Each file of a join group is an input of its own (unless stacked or extracted).
    bool joined = false;
    if (feed) {
        line += " -i -";
    } else if (IsCapDevicePath(path)) {
        // The capture device of this system is Video4Linux's first.
        line += " -nostdin -f v4l2 -i /dev/video0";
    } else {
        const std::string inputs = GetVideoSourcePath(task, " -i ");
        joined = IsJoinList(task, inputs, " -i ");
        line += " -nostdin -i \"" + inputs + "\"";
    }
    const char* options = GetPrefString("videosrc.ffmpeg.options");
    if (options && *options) line += std::string(" ") + options;
    if (IsFrameRateChanged(task)) line += " -r " + GetFrameRateText(task);
    const std::string filters = BuildFFmpegPictureFilters(task);
    // ffmpeg refuses -vf on a stream that comes out of a complex filter graph, so for joined
    // inputs the picture filters are appended to that graph instead.
    if (joined)
        line += " -filter_complex \"" + FFmpegJoinFilter(task, 'v') + (filters.empty() ? "" : "," + filters) + "\"";
    else if (!filters.empty())
        line += " -vf " + filters;
    if (job) {
        // Standing after the input, -ss decodes and discards the frames before the start time.
        if (job->startTime > 0) line += " -ss " + CommandSeconds(job->startTime);
        // A joined task gets no duration limit, so its output runs on through the inputs.
        if (!TaskIsJoined(task) && job->duration > 0) line += " -t " + CommandSeconds(job->duration);
    }
    // -y keeps ffmpeg from asking whether to overwrite the output path, which names the inherited
    // descriptor.
    line += " -an -pix_fmt yuv420p -f yuv4mpegpipe -y /dev/fd/" + FormatInt(writeFd);
    return line;
}

bool CFFmpegVideoSource::OpenVideo(Task* task, TranscodeJob* job) {
    // The command line is built in a callback because it must contain the number of the pipe's
    // write end. Standard input is piped only when a feed supplies the data.
    return StartSourceTool(*this, feed ? static_cast<uint32_t>(PipeStdin) : 0u, false, StartWay::Spawn, true,
                           [&](int videoWrite, int) { return BuildCommandLine(task, job, videoWrite); });
}

bool CFFmpegVideoSource::ReadHeader(TranscodeJob* job) {
    if (!ReadStreamHeader(job)) return false;
    // This source has no audio pipe.
    if (carriesAudio) failReason = "it cannot carry the audio";
    return !carriesAudio;
}

// The check covers a source whose process was never created; the descriptor is closed either way.
void CFFmpegVideoSource::Close() {
    if (process) DestroyProcessObject();
    CloseFd(videoFd);
}
