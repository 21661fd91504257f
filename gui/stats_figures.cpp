/*
 * Turns progress numbers into short texts paired with control ids. Small helpers format single
 * figures, and VideoFigures and AudioOnlyFigures gather the results into a list. The two differ in
 * how they treat an unknown figure: for video it is mostly listed with an empty text, which clears
 * the field, while for audio it is left out and the old text stays.
 */
#include "gui/stats_figures.h"

#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"

namespace {

constexpr int32_t kKilo = 1024;
constexpr int32_t kLongRemaining = 61;
constexpr int32_t kShortRemaining = 2;
constexpr int32_t kGigabyteFromMB = 10240;       // raw video above this many MB is shown in GB
constexpr int32_t kAudioMegabytePerSecond = 10239;  // audio throughput above this many KB/s is shown in MB/s
constexpr int32_t kLeastEstimateKB = 512;
constexpr float kLeastClockMHz = 100.0f;

// The figures never go through the locale: a user's decimal comma would give "1,5Mbps".
std::string Figure(long long value, const char* unit) { return FormatInt(value) + unit; }
std::string Decimals(double value, int decimals, const char* unit) { return FormatFixed(value, decimals) + unit; }

std::string MinutesAndSeconds(int32_t seconds) {
    const int32_t rest = seconds % 60;
    // 65 seconds give "1:05"; a negative rest gets no padding zero.
    return FormatInt(seconds / 60) + (rest >= 0 && rest < 10 ? ":0" : ":") + FormatInt(rest);
}

// The frame rate is right-aligned in four places, as "%4.1f" is.
std::string FrameRateText(float fps) {
    std::string text = FormatFixed(static_cast<double>(fps), 1);
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    return text + "fps";
}

// Kilobytes to whole megabytes, rounded.
int32_t RoundedMB(int64_t kilobytes) { return static_cast<int32_t>((kilobytes + kKilo / 2) / kKilo); }

// Below one megabyte a second the figure stays in kilobytes: "0MB/s" would tell nothing.
std::string VideoThroughputText(int32_t kbps) {
    // Whole megabytes are cut, not rounded: 1536 gives "1MB/s".
    return kbps >= kKilo ? Figure(kbps / kKilo, "MB/s") : Figure(kbps, "KB/s");
}

std::string VideoBitrateText(int32_t kbps) {
    return kbps >= 1000 ? Decimals(kbps / 1000.0, 1, "Mbps") : Figure(kbps, "Kbps");
}

std::string RawVideoText(uint32_t kilobytes) {
    const int32_t megabytes = RoundedMB(kilobytes);
    // 10240 MB is still shown as "10240MB", while 10241 becomes "10GB", again cut to a whole
    // number.
    return megabytes > kGigabyteFromMB ? Figure(megabytes / kKilo, "GB") : Figure(megabytes, "MB");
}

}  // namespace

std::string RemainingTimeText(int32_t seconds, const char* minutesText, const char* secondsText) {
    // Minutes are cut, so 119 seconds give 1. A null text leaves just the number and the blank.
    if (seconds >= kLongRemaining) return FormatInt(seconds / 60) + " " + (minutesText ? minutesText : "");
    if (seconds >= kShortRemaining) return FormatInt(seconds) + " " + (secondsText ? secondsText : "");
    return "";
}

std::string UsageText(float percent) { return percent < 0.0f ? "" : Decimals(static_cast<double>(percent), 1, "%"); }

std::string ClockText(float megahertz) {
    return megahertz < kLeastClockMHz ? "" : Decimals(static_cast<double>(megahertz) / 1000.0, 2, " Ghz");
}

std::vector<StatsField> VideoFigures(const VideoProgress& video, int32_t throughputKBps, const StatsRates& rates) {
    std::vector<StatsField> fields;
    // The text is built even when the figure is unknown, so the helpers must cope with zero and
    // negative input.
    auto put = [&fields](int id, bool known, std::string text) {
        fields.push_back({id, known ? std::move(text) : ""});
    };
    const int32_t position = static_cast<int32_t>(video.position);
    // Tested on the float, so a position of 0.4 is shown as "0:00" while exactly 0 clears the
    // field.
    put(StatsPosition, video.position != 0.0f, MinutesAndSeconds(position));
    put(StatsFrames, video.frames > 0, Figure(video.frames, "f"));
    put(StatsThroughput, throughputKBps != 0, VideoThroughputText(throughputKBps));
    put(StatsAudioBitrate, video.audioBitrate > 0, Figure(video.audioBitrate, "Kbps"));
    put(StatsVideoBitrate, video.videoBitrate > 0, VideoBitrateText(video.videoBitrate));
    put(StatsRawAudio, video.audioData != 0, Figure(RoundedMB(video.audioData), "MB"));
    put(StatsRawVideo, video.videoData != 0, RawVideoText(video.videoData));
    // 512 KB is the least that rounds up to 1 MB, (512 + 512) / 1024, so "0MB" never appears here.
    put(StatsEstimatedSize, video.estimatedSize >= kLeastEstimateKB,
        Figure(RoundedMB(video.estimatedSize), "MB"));
    if (!rates.known) {
        put(StatsFps, false, "");
        return fields;
    }
    // A speed of 0 leaves the last one shown.
    if (rates.speed != 0.0f) put(StatsSpeed, true, Decimals(static_cast<double>(rates.speed), 2, "X"));
    put(StatsFps, rates.fps > 0.0f, FrameRateText(rates.fps));
    return fields;
}

std::vector<StatsField> AudioOnlyFigures(const AudioProgress& audio, int32_t throughputKBps, const StatsRates& rates) {
    std::vector<StatsField> fields;
    const int32_t position = static_cast<int32_t>(audio.position);
    // Tested after the cut to whole seconds, unlike the video position: 0.4 leaves the field as it
    // is.
    if (position > 0) fields.push_back({StatsPosition, MinutesAndSeconds(position)});
    // Kilobytes last up to 10239 and 10240 gives "10MB/s"; the video figure already changes unit
    // at 1024.
    if (throughputKBps > kAudioMegabytePerSecond)
        fields.push_back({StatsThroughput, Figure(throughputKBps / kKilo, "MB/s")});
    else if (throughputKBps > 0) fields.push_back({StatsThroughput, Figure(throughputKBps, "KB/s")});
    // The field shows the frame count or, when that is 0, the bytes in whole K.
    if (audio.frames != 0) fields.push_back({StatsFrames, Figure(audio.frames, "K")});
    else if (audio.bytes > 0) fields.push_back({StatsFrames, Figure(static_cast<int32_t>(audio.bytes / kKilo), "K")});
    if (audio.bitrate != 0) fields.push_back({StatsAudioBitrate, Figure(audio.bitrate, "Kbps")});
    if (audio.bytes != 0)
        fields.push_back({StatsRawAudio, Figure(static_cast<int32_t>(audio.bytes / (kKilo * kKilo)), "MB")});
    if (audio.estimatedSize != 0)
        fields.push_back({StatsEstimatedSize, Decimals(audio.estimatedSize / 1000.0, 1, "MB")});
    // A summed speed must be positive to be shown, while the task's own one only has to differ
    // from 0.
    if (rates.known && (rates.summed ? rates.speed > 0.0f : rates.speed != 0.0f))
        fields.push_back({StatsSpeed, Decimals(static_cast<double>(rates.speed), 2, "X")});
    return fields;
}
