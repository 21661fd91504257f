// The statistics window's figure texts: the boundaries of each unit change,
// which fields a refresh clears, and which it leaves as they were.
#include "gui/stats_figures.h"

#include "core/tasks/task.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace {

// The text written into the field; nullopt when the refresh leaves it alone.
std::optional<std::string> TextOf(const std::vector<StatsField>& fields, int id) {
    // An empty text means that the refresh clears the field, which a test must be able to tell
    // from a field that the refresh does not mention.
    for (const StatsField& field : fields)
        if (field.id == id) return field.text;
    return std::nullopt;
}

// Each row starts from fresh figures and sets one of them, so the text depends on that value
// alone. Bitrates change unit at 1000, throughput at 1024. Raw sizes are in kilobytes: 10485760 is
// 10240 MB and still shown as such, 1024 more is shown as 10GB. Sizes are rounded, so 1536 KB
// gives 2MB and 512 KB gives 1MB, while 511 KB would round to 0 and is left empty. A position
// drops its fraction: 125.9 s is 2:05.
TEST(StatsFigures, VideoFiguresChangeUnitAtTheirBoundaries) {
    const struct {
        const char* what;
        void (*set)(VideoProgress&, int32_t&);
        int id;
        const char* text;
    } cases[] = {
        {"999 kbps", [](VideoProgress& v, int32_t&) { v.videoBitrate = 999; }, StatsVideoBitrate, "999Kbps"},
        {"1000 kbps", [](VideoProgress& v, int32_t&) { v.videoBitrate = 1000; }, StatsVideoBitrate, "1.0Mbps"},
        {"no bitrate", [](VideoProgress&, int32_t&) {}, StatsVideoBitrate, ""},
        {"10240 MB raw", [](VideoProgress& v, int32_t&) { v.videoData = 10485760; }, StatsRawVideo, "10240MB"},
        {"10241 MB raw", [](VideoProgress& v, int32_t&) { v.videoData = 10485760 + 1024; }, StatsRawVideo, "10GB"},
        {"511 KB estimate", [](VideoProgress& v, int32_t&) { v.estimatedSize = 511; }, StatsEstimatedSize, ""},
        {"512 KB estimate", [](VideoProgress& v, int32_t&) { v.estimatedSize = 512; }, StatsEstimatedSize, "1MB"},
        {"raw audio rounds", [](VideoProgress& v, int32_t&) { v.audioData = 1536; }, StatsRawAudio, "2MB"},
        {"position", [](VideoProgress& v, int32_t&) { v.position = 125.9f; }, StatsPosition, "2:05"},
        {"no position", [](VideoProgress&, int32_t&) {}, StatsPosition, ""},
        {"frames", [](VideoProgress& v, int32_t&) { v.frames = 42; }, StatsFrames, "42f"},
        {"audio bitrate", [](VideoProgress& v, int32_t&) { v.audioBitrate = 128; }, StatsAudioBitrate, "128Kbps"},
        {"1023 KB/s", [](VideoProgress&, int32_t& t) { t = 1023; }, StatsThroughput, "1023KB/s"},
        {"1024 KB/s", [](VideoProgress&, int32_t& t) { t = 1024; }, StatsThroughput, "1MB/s"},
        {"no throughput", [](VideoProgress&, int32_t&) {}, StatsThroughput, ""},
    };
    for (const auto& c : cases) {
        VideoProgress video;
        int32_t throughput = 0;
        c.set(video, throughput);
        EXPECT_EQ(std::optional<std::string>(c.text), TextOf(VideoFigures(video, throughput, {}), c.id)) << c.what;
    }
}

TEST(StatsFigures, TheSpeedStaysWhenZeroAndTheFrameRateClears) {
    VideoProgress video;
    EXPECT_EQ(std::nullopt, TextOf(VideoFigures(video, 0, {.speed = 0.0f}), StatsSpeed));
    EXPECT_EQ("", TextOf(VideoFigures(video, 0, {.fps = 0.0f}), StatsFps));
    // 37.25 lies exactly between two tenths and is printed as 37.2, because printf rounds such a
    // tie to the even digit.
    const std::vector<StatsField> running = VideoFigures(video, 0, {.speed = 1.5f, .fps = 37.25f});
    EXPECT_EQ("1.50X", TextOf(running, StatsSpeed));
    EXPECT_EQ("37.2fps", TextOf(running, StatsFps));
    // With a sum asked for but nothing known to add up, the speed of 3.0 is ignored and its field
    // left alone, while the frame rate is still cleared.
    const std::vector<StatsField> nothingToSum =
        VideoFigures(video, 0, {.speed = 3.0f, .summed = true, .known = false});
    EXPECT_EQ("", TextOf(nothingToSum, StatsFps));
    EXPECT_EQ(std::nullopt, TextOf(nothingToSum, StatsSpeed));
}

TEST(StatsFigures, AudioOnlyFiguresAreWrittenOnlyWhenKnown) {
    AudioProgress audio;
    // Unlike the video figures, which clear a field without a value, this list simply leaves it
    // out, so the text of an earlier refresh stays on the screen.
    EXPECT_TRUE(AudioOnlyFigures(audio, 0, {}).empty()) << "nothing is cleared";
    // Here the throughput changes unit at 10240 KB/s, not at 1024 as with video.
    const struct {
        int32_t throughput;
        const char* text;
    } rates[] = {{10239, "10239KB/s"}, {10240, "10MB/s"}, {1, "1KB/s"}};
    for (const auto& r : rates) EXPECT_EQ(r.text, TextOf(AudioOnlyFigures(audio, r.throughput, {}), StatsThroughput));
    // 3145728 bytes are shown twice: as 3072K in the frames field, since no sample count is known
    // yet, and as 3MB of raw audio. The estimate of 2500 is divided by 1000 and keeps one decimal.
    audio.bytes = 3 * 1048576;
    audio.position = 61.5f;
    audio.estimatedSize = 2500;
    audio.bitrate = 192;
    std::vector<StatsField> fields = AudioOnlyFigures(audio, 0, {});
    EXPECT_EQ("3072K", TextOf(fields, StatsFrames)) << "the decoded kilobytes without a sample count";
    EXPECT_EQ("3MB", TextOf(fields, StatsRawAudio));
    EXPECT_EQ("1:01", TextOf(fields, StatsPosition));
    EXPECT_EQ("2.5MB", TextOf(fields, StatsEstimatedSize));
    EXPECT_EQ("192Kbps", TextOf(fields, StatsAudioBitrate));
    // Once there is a count it takes the place of the decoded kilobytes in the same field.
    audio.frames = 77;
    EXPECT_EQ("77K", TextOf(AudioOnlyFigures(audio, 0, {}), StatsFrames));
    EXPECT_EQ("-1.00X", TextOf(AudioOnlyFigures(audio, 0, {.speed = -1.0f}), StatsSpeed)) << "the task's own: not 0";
    EXPECT_EQ(std::nullopt, TextOf(AudioOnlyFigures(audio, 0, {.speed = -1.0f, .summed = true}), StatsSpeed))
        << "a sum: above 0";
}

// Minutes begin above 60 seconds and drop the rest: 61 gives "1 minutes", 60 is still told in
// seconds, and 1 gives no text. For the usage zero is a real figure and a negative number means
// none; a clock of 99 MHz is too low to be shown.
TEST(StatsFigures, RemainingTimeUsageAndClock) {
    EXPECT_EQ("1 minutes", RemainingTimeText(61, "minutes", "seconds"));
    EXPECT_EQ("60 seconds", RemainingTimeText(60, "minutes", "seconds"));
    EXPECT_EQ("2 seconds", RemainingTimeText(2, "minutes", "seconds"));
    EXPECT_EQ("", RemainingTimeText(1, "minutes", "seconds"));
    EXPECT_EQ("12.5%", UsageText(12.5f));
    EXPECT_EQ("0.0%", UsageText(0.0f));
    EXPECT_EQ("", UsageText(-1.0f));
    EXPECT_EQ("2.40 Ghz", ClockText(2400.0f));
    EXPECT_EQ("", ClockText(99.0f));
}

TEST(StatsFigures, DecimalFiguresKeepTheirPointUnderAUsersLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the pointer
    // leads to.
    const std::string saved = old ? old : "C";
    // German writes a decimal comma, so a figure formatted by the current locale would read
    // "1,5Mbps". A setlocale that fails changes nothing, so the skip has nothing to put back.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "needs the de_DE.UTF-8 locale";
    VideoProgress video;
    video.videoBitrate = 1500;
    const std::vector<StatsField> running = VideoFigures(video, 0, {.speed = 1.5f, .fps = 7.25f});
    AudioProgress audio;
    audio.estimatedSize = 2500;
    EXPECT_EQ("1.5Mbps", TextOf(running, StatsVideoBitrate));
    EXPECT_EQ("1.50X", TextOf(running, StatsSpeed));
    EXPECT_EQ(" 7.2fps", TextOf(running, StatsFps)) << "right-aligned in four places";
    EXPECT_EQ("2.5MB", TextOf(AudioOnlyFigures(audio, 0, {}), StatsEstimatedSize));
    EXPECT_EQ("12.5%", UsageText(12.5f));
    EXPECT_EQ("2.40 Ghz", ClockText(2400.0f));
    // The locale belongs to the whole process and would reach the tests that follow. The checks
    // above are EXPECTs, so a failed one still comes to this line.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
