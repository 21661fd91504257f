// ReplayGain analysis with its state in the object, so that two analyses
// (two tracks, or the two channels of one) can run at once in one thread.
// The figures are those of the ReplayGain 1.0 method: an equal-loudness
// filter, the energy of 50 ms windows, and the level that 95 % of the
// windows stay below, against a pink-noise reference of 64.82 dB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class GainAnalysis {
public:
    // What GetTitleGain answers before one whole window has been analysed.
    static constexpr double kNotEnoughSamples = -24601.0;

    // False for a sample rate the filters do not cover (48000, 44100,
    // 32000, 24000, 22050, 16000, 12000, 11025, 8000).
    bool Init(long sampleRate);
    // Samples as doubles in the 16-bit range; right is ignored for one
    // channel (the left samples then count for both sides). False before
    // Init and for other channel counts.
    bool AnalyzeSamples(const double* left, const double* right, size_t count, int channels);
    // The gain in dB for the samples since Init or the previous call; a
    // window left incomplete is dropped.
    double GetTitleGain();

private:
    static constexpr int kYuleOrder = 10;
    static constexpr int kButterOrder = 2;
    static constexpr int kHistogramSize = 12000;  // 120 dB in steps of 0.01 dB

    // The filter chain of one channel, its past inputs and outputs newest first.
    struct Channel {
        std::array<double, kYuleOrder> yuleIn{};
        std::array<double, kYuleOrder> yuleOut{};
        std::array<double, kButterOrder> butterIn{};
        std::array<double, kButterOrder> butterOut{};
        double Filter(double sample, const double* yuleB, const double* yuleA, const double* butterB,
                      const double* butterA);
    };

    void ResetFilters();

    const double* yuleB_ = nullptr;
    const double* yule_ = nullptr;  // the denominator; null before Init
    const double* butterB_ = nullptr;
    const double* butter_ = nullptr;
    long windowSamples_ = 0;
    long windowFill_ = 0;
    double leftSum_ = 0.0;
    double rightSum_ = 0.0;
    Channel channels_[2];
    std::vector<uint32_t> histogram_;
};
