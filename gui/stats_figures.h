// The texts of the statistics window's figures, worked out from the host
// record's and the task's numbers without touching a window: which fields a
// refresh writes, which it clears and which it leaves as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioProgress;
struct VideoProgress;

// The statistics window's template and its controls.
constexpr int kStatsDialogId = 167;
enum StatsControl : int {
    StatsPosition = 1030,
    StatsFrames = 1031,
    StatsVideoBitrate = 1032,
    StatsAudioBitrate = 1033,
    StatsRemaining = 1034,
    StatsEstimatedSize = 1035,
    StatsRawVideo = 1036,
    StatsTaskElapsed = 1037,
    StatsFps = 1038,
    StatsRunElapsed = 1039,
    StatsProcessed = 1040,
    StatsEncoded = 1041,
    StatsErrors = 1042,
    StatsSkipped = 1043,
    StatsEncodedMB = 1044,
    StatsRawAudio = 1045,
    StatsThroughput = 1046,
    StatsCpu = 1047,
    StatsSpeed = 1048,
    StatsClock = 1049,
    StatsDecoderCpu = 1050,
    StatsEncoderCpu = 1051,
    StatsMemory = 1052,
    StatsCombined = 1066,
    StatsOutputGroup = 1294,
};

// A field to write; an empty text clears it. Fields a refresh leaves alone are not listed.
struct StatsField {
    int id = 0;
    std::string text;
    bool operator==(const StatsField&) const = default;
};

// The speed and frame rate to show: the task's own, or summed over every
// task with a running job ("_combined"). Without any queued task to sum
// over (`known` false) the frame rate is cleared and the speed left alone.
struct StatsRates {
    float speed = 0.0f;
    float fps = 0.0f;
    bool summed = false;
    bool known = true;
};

// r >= 61: whole minutes and the minutes text; 2 to 60: seconds and the seconds text; below 2: empty.
std::string RemainingTimeText(int32_t seconds, const char* minutesText, const char* secondsText);
// A processor use in percent, "12.5%"; empty when negative (not measured).
std::string UsageText(float percent);
// The processor clock in GHz, "2.40 Ghz"; empty below 100 MHz.
std::string ClockText(float megahertz);

// The figures of a task whose job has video.
std::vector<StatsField> VideoFigures(const VideoProgress& video, int32_t throughputKBps, const StatsRates& rates);
// The figures of an audio-only job: only the fields whose figure is known are written.
std::vector<StatsField> AudioOnlyFigures(const AudioProgress& audio, int32_t throughputKBps, const StatsRates& rates);
