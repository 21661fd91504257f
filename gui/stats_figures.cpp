#include "gui/stats_figures.h"

#include "core/tasks/task.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int32_t kKilo = 1024;
constexpr int32_t kLongRemaining = 61;
constexpr int32_t kShortRemaining = 2;
constexpr int32_t kGigabyteFromMB = 10240;       // raw video above this many MB is shown in GB
constexpr int32_t kAudioMegabytePerSecond = 10239;  // audio throughput above this many KB/s is shown in MB/s
constexpr int32_t kLeastEstimateKB = 512;
constexpr float kLeastClockMHz = 100.0f;

std::string Format(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string MinutesAndSeconds(int32_t seconds) { return Format("%d:%02d", seconds / 60, seconds % 60); }

// Kilobytes to whole megabytes, rounded.
int32_t RoundedMB(int64_t kilobytes) { return static_cast<int32_t>((kilobytes + kKilo / 2) / kKilo); }

// Below one megabyte a second the figure stays in kilobytes: "0MB/s" would tell nothing.
std::string VideoThroughputText(int32_t kbps) {
    return kbps >= kKilo ? Format("%dMB/s", kbps / kKilo) : Format("%dKB/s", kbps);
}

std::string VideoBitrateText(int32_t kbps) {
    return kbps >= 1000 ? Format("%.1fMbps", kbps / 1000.0) : Format("%dKbps", kbps);
}

std::string RawVideoText(uint32_t kilobytes) {
    const int32_t megabytes = RoundedMB(kilobytes);
    return megabytes > kGigabyteFromMB ? Format("%dGB", megabytes / kKilo) : Format("%dMB", megabytes);
}

}  // namespace

std::string RemainingTimeText(int32_t seconds, const char* minutesText, const char* secondsText) {
    if (seconds >= kLongRemaining) return Format("%d %s", seconds / 60, minutesText ? minutesText : "");
    if (seconds >= kShortRemaining) return Format("%d %s", seconds, secondsText ? secondsText : "");
    return "";
}

std::string UsageText(float percent) { return percent < 0.0f ? "" : Format("%.1f%%", static_cast<double>(percent)); }

std::string ClockText(float megahertz) {
    return megahertz < kLeastClockMHz ? "" : Format("%.2f Ghz", static_cast<double>(megahertz) / 1000.0);
}

std::vector<StatsField> VideoFigures(const VideoProgress& video, int32_t throughputKBps, const StatsRates& rates) {
    std::vector<StatsField> fields;
    auto put = [&fields](int id, bool known, std::string text) {
        fields.push_back({id, known ? std::move(text) : ""});
    };
    const int32_t position = static_cast<int32_t>(video.position);
    put(StatsPosition, video.position != 0.0f, MinutesAndSeconds(position));
    put(StatsFrames, video.frames > 0, Format("%df", video.frames));
    put(StatsThroughput, throughputKBps != 0, VideoThroughputText(throughputKBps));
    put(StatsAudioBitrate, video.audioBitrate > 0, Format("%dKbps", video.audioBitrate));
    put(StatsVideoBitrate, video.videoBitrate > 0, VideoBitrateText(video.videoBitrate));
    put(StatsRawAudio, video.audioData != 0, Format("%dMB", RoundedMB(video.audioData)));
    put(StatsRawVideo, video.videoData != 0, RawVideoText(video.videoData));
    put(StatsEstimatedSize, video.estimatedSize >= kLeastEstimateKB,
        Format("%dMB", RoundedMB(video.estimatedSize)));
    if (!rates.known) {
        put(StatsFps, false, "");
        return fields;
    }
    // A speed of 0 leaves the last one shown.
    if (rates.speed != 0.0f) put(StatsSpeed, true, Format("%.2fX", static_cast<double>(rates.speed)));
    put(StatsFps, rates.fps > 0.0f, Format("%4.1ffps", static_cast<double>(rates.fps)));
    return fields;
}

std::vector<StatsField> AudioOnlyFigures(const AudioProgress& audio, int32_t throughputKBps, const StatsRates& rates) {
    std::vector<StatsField> fields;
    const int32_t position = static_cast<int32_t>(audio.position);
    if (position > 0) fields.push_back({StatsPosition, MinutesAndSeconds(position)});
    if (throughputKBps > kAudioMegabytePerSecond)
        fields.push_back({StatsThroughput, Format("%dMB/s", throughputKBps / kKilo)});
    else if (throughputKBps > 0) fields.push_back({StatsThroughput, Format("%dKB/s", throughputKBps)});
    if (audio.frames != 0) fields.push_back({StatsFrames, Format("%dK", audio.frames)});
    else if (audio.bytes > 0) fields.push_back({StatsFrames, Format("%dK", static_cast<int32_t>(audio.bytes / kKilo))});
    if (audio.bitrate != 0) fields.push_back({StatsAudioBitrate, Format("%dKbps", audio.bitrate)});
    if (audio.bytes != 0)
        fields.push_back({StatsRawAudio, Format("%dMB", static_cast<int32_t>(audio.bytes / (kKilo * kKilo)))});
    if (audio.estimatedSize != 0)
        fields.push_back({StatsEstimatedSize, Format("%.1fMB", audio.estimatedSize / 1000.0)});
    if (rates.known && (rates.summed ? rates.speed > 0.0f : rates.speed != 0.0f))
        fields.push_back({StatsSpeed, Format("%.2fX", static_cast<double>(rates.speed))});
    return fields;
}
