// The per-object ReplayGain analysis against libreplaygain, whose single
// global state serves as the reference: the same figures for tones and
// noise at several rates, mono and stereo, fed in uneven pieces, and two
// analyses interleaved in one thread that do not disturb each other.
#include "core/media/replay_gain.h"

#include <replaygain/gain_analysis.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Signal {
    std::vector<double> left, right;
};

// A tone on the left and noise on the right, both in the 16-bit range.
Signal MakeSignal(long rate, double seconds, double frequency, double amplitude, unsigned seed) {
    Signal s;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-amplitude, amplitude);
    const auto count = static_cast<size_t>(rate * seconds);
    for (size_t i = 0; i < count; ++i) {
        s.left.push_back(std::round(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate)));
        s.right.push_back(std::round(noise(random)));
    }
    return s;
}

// Debian's libreplaygain answers the loudness level of the samples; the
// gain is the pink-noise reference of 64.82 dB less that level.
double LibraryGain(long rate, const Signal& s, int channels) {
    EXPECT_EQ(INIT_GAIN_ANALYSIS_OK, gain_init_analysis(rate));
    EXPECT_EQ(GAIN_ANALYSIS_OK, gain_analyze_samples(s.left.data(), channels == 2 ? s.right.data() : nullptr,
                                                     s.left.size(), channels));
    return 64.82 - gain_get_title();
}

// Feeds the samples in pieces of changing length, as chunks of a ring arrive.
void FeedInPieces(GainAnalysis& analysis, const Signal& s, int channels) {
    size_t at = 0;
    for (size_t piece = 7; at < s.left.size(); piece = piece * 3 % 5003 + 1) {
        const size_t n = std::min(piece, s.left.size() - at);
        ASSERT_TRUE(analysis.AnalyzeSamples(s.left.data() + at, channels == 2 ? s.right.data() + at : nullptr, n,
                                            channels));
        at += n;
    }
}

TEST(GainAnalysis, GivesTheLibrarysFigures) {
    struct Case {
        long rate;
        int channels;
        double frequency, amplitude;
    } cases[] = {{44100, 2, 1000, 8000}, {44100, 1, 440, 20000}, {48000, 2, 100, 3000},
                 {32000, 1, 5000, 12000}, {22050, 2, 250, 500}, {8000, 1, 1000, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.frequency << " Hz");
        const Signal s = MakeSignal(c.rate, 3.0, c.frequency, c.amplitude, static_cast<unsigned>(c.rate));
        const double expected = LibraryGain(c.rate, s, c.channels);
        GainAnalysis analysis;
        ASSERT_TRUE(analysis.Init(c.rate));
        FeedInPieces(analysis, s, c.channels);
        // The histogram has steps of 0.01 dB; summing in another order may cross one step.
        EXPECT_NEAR(expected, analysis.GetTitleGain(), 0.011);
    }
}

TEST(GainAnalysis, TwoAnalysesRunSideBySide) {
    const Signal loud = MakeSignal(44100, 2.0, 1000, 25000, 1);
    const Signal quiet = MakeSignal(44100, 2.0, 300, 800, 2);
    GainAnalysis a, b;
    ASSERT_TRUE(a.Init(44100));
    ASSERT_TRUE(b.Init(44100));
    for (size_t at = 0; at < loud.left.size(); at += 4096) {
        const size_t n = std::min<size_t>(4096, loud.left.size() - at);
        ASSERT_TRUE(a.AnalyzeSamples(loud.left.data() + at, loud.right.data() + at, n, 2));
        ASSERT_TRUE(b.AnalyzeSamples(quiet.left.data() + at, nullptr, n, 1));
    }
    EXPECT_NEAR(LibraryGain(44100, loud, 2), a.GetTitleGain(), 0.011);
    EXPECT_NEAR(LibraryGain(44100, quiet, 1), b.GetTitleGain(), 0.011);
}

TEST(GainAnalysis, RefusesWhatItCannotAnalyse) {
    GainAnalysis analysis;
    const double sample = 1000.0;
    EXPECT_FALSE(analysis.AnalyzeSamples(&sample, nullptr, 1, 1)) << "before Init";
    EXPECT_FALSE(analysis.Init(44101));
    ASSERT_TRUE(analysis.Init(48000));
    EXPECT_FALSE(analysis.AnalyzeSamples(&sample, &sample, 1, 3));
    // Less than one 50 ms window.
    std::vector<double> short_(2000, 1000.0);
    EXPECT_TRUE(analysis.AnalyzeSamples(short_.data(), nullptr, short_.size(), 1));
    EXPECT_EQ(GainAnalysis::kNotEnoughSamples, analysis.GetTitleGain());
}

}  // namespace
