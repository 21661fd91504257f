/*
 * Measures how loud a track sounds and answers the gain that brings it to the reference level.
 * Init picks the coefficients of the sample rate and must succeed before AnalyzeSamples, which
 * runs the samples through two filters, sums their squares over 50 ms windows and counts each
 * finished window in a histogram of levels. GetTitleGain reads the gain off that histogram, then
 * clears it and the filters, so the next track at the same rate needs no new Init. Filter history
 * and the open window carry over between AnalyzeSamples calls, so a track may be fed in pieces.
 */
#include "core/media/replay_gain.h"

#include <cmath>

namespace {

constexpr double kWindowSeconds = 0.050;
// Turns a level in dB into a histogram index, 70.25 dB into 7025. It must agree with
// kHistogramSize, whose 12000 entries end just below 120 dB.
constexpr double kStepsPerDb = 100.0;
constexpr double kPercentile = 0.95;
constexpr double kPinkReference = 64.82;
// Keeps the filters out of denormal numbers on silence.
constexpr double kDenormalGuard = 1e-10;

// The ReplayGain filters of one sample rate: the tenth-order equal-loudness
// filter (numerator b0..b10, denominator a1..a10) and the second-order
// high-pass at 150 Hz after it.
struct RateFilters {
    long sampleRate;
    double yuleB[11];
    // The leading denominator coefficient is 1 and is not stored, so yuleA[i] belongs to the
    // output i + 1 samples back, while yuleB[i + 1] belongs to the input of that same age.
    double yuleA[10];
    double butterB[3];
    double butterA[2];
};

// Coefficients hold for their own rate only and Init looks for an exact match, so the order of the
// rows does not matter and a new rate needs a row of its own. In each row butterB sums to zero or
// very nearly, which makes the second filter block a constant offset.
const RateFilters kFilters[] = {
    {48000,
     {0.03857599435200, -0.02160367184185, -0.00123395316851, -0.00009291677959, -0.01655260341619, 0.02161526843274,
      -0.02074045215285, 0.00594298065125, 0.00306428023191, 0.00012025322027, 0.00288463683916},
     {-3.84664617118067, 7.81501653005538, -11.34170355132042, 13.05504219327545, -12.28759895145294,
      9.48293806319790, -5.87257861775999, 2.75465861874613, -0.86984376593551, 0.13919314567432},
     {0.98621192462708, -1.97242384925416, 0.98621192462708},
     {-1.97223372919527, 0.97261396931306}},
    {44100,
     {0.05418656406430, -0.02911007808948, -0.00848709379851, -0.00851165645469, -0.00834990904936, 0.02245293253339,
      -0.02596338512915, 0.01624864962975, -0.00240879051584, 0.00674613682247, -0.00187763777362},
     {-3.47845948550071, 6.36317777566148, -8.54751527471874, 9.47693607801280, -8.81498681370155,
      6.85401540936998, -4.39470996079559, 2.19611684890774, -0.75104302451432, 0.13149317958808},
     {0.98500175787242, -1.97000351574484, 0.98500175787242},
     {-1.96977855582618, 0.97022847566350}},
    {32000,
     {0.15457299681924, -0.09331049056315, -0.06247880153653, 0.02163541888798, -0.05588393329856, 0.04781476674921,
      0.00222312597743, 0.03174092540049, -0.01390589421898, 0.00651420667831, -0.00881362733839},
     {-2.37898834973084, 2.84868151156327, -2.64577170229825, 2.23697657451713, -1.67148153367602,
      1.00595954808547, -0.45953458054983, 0.16378164858596, -0.05032077717131, 0.02347897407020},
     {0.97938932735214, -1.95877865470428, 0.97938932735214},
     {-1.95835380975398, 0.95920349965459}},
    {24000,
     {0.30296907319327, -0.22613988682123, -0.08587323730772, 0.03282930172664, -0.00915702933434, -0.02364141202522,
      -0.00584456039913, 0.06276101321749, -0.00000828086748, 0.00205861885564, -0.02950134983287},
     {-1.61273165137247, 1.07977492259970, -0.25656257754070, -0.16276719120440, -0.22638893773906,
      0.39120800788284, -0.22138138954925, 0.04500235387352, 0.02005851806501, 0.00302439095741},
     {0.97531843204928, -1.95063686409857, 0.97531843204928},
     {-1.95002759149878, 0.95124613669835}},
    {22050,
     {0.33642304856132, -0.25572241425570, -0.11828570177555, 0.11921148675203, -0.07834489609479, -0.00469977914380,
      -0.00589500224440, 0.05724228140351, 0.00832043980773, -0.01635381384540, -0.01760176568150},
     {-1.49858979367799, 0.87350271418188, 0.12205022308084, -0.80774944671438, 0.47854794562326,
      -0.12453458140019, -0.04067510197014, 0.08333755284107, -0.04237348025746, 0.02977207319925},
     {0.97316523498161, -1.94633046996323, 0.97316523498161},
     {-1.94561023566527, 0.94705070426118}},
    {16000,
     {0.44915256608450, -0.14351757464547, -0.22784394429749, -0.01419140100551, 0.04078262797139, -0.12398163381748,
      0.04097565135648, 0.10478503600251, -0.01863887810927, -0.03193428438915, 0.00541907748707},
     {-0.62820619233671, 0.29661783706366, -0.37256372942400, 0.00213767857124, -0.42029820170918,
      0.22199650564824, 0.00613424350682, 0.06747620744683, 0.05784820375801, 0.03222754072173},
     {0.96454515552826, -1.92909031105652, 0.96454515552826},
     {-1.92783286977036, 0.93034775234268}},
    {12000,
     {0.56619470757641, -0.75464456939302, 0.16242137742230, 0.16744243493672, -0.18901604199609, 0.30931782841830,
      -0.27562961986224, 0.00647310677246, 0.08647503780351, -0.03788984554840, -0.00588215443421},
     {-1.04800335126349, 0.29156311971249, -0.26806001042947, 0.00819999645858, 0.45054734505008,
      -0.33032403314006, 0.06739368333110, -0.04784254229033, 0.01639907836189, 0.01807364323573},
     {0.96009142950541, -1.92018285901082, 0.96009142950541},
     {-1.91858953033784, 0.92177618768381}},
    {11025,
     {0.58100494960553, -0.53174909058578, -0.14289799034253, 0.17520704835522, 0.02377945217615, 0.15558449135573,
      -0.25344790059353, 0.01628462406333, 0.06920467763959, -0.03721611395801, -0.00749618797172},
     {-0.51035327095184, -0.31863563325245, -0.20256413484477, 0.14728154134330, 0.38952639978999,
      -0.23313271880868, -0.05246019024463, -0.02505961724053, 0.02442357316099, 0.01818801111503},
     {0.95856916599601, -1.91713833199203, 0.95856916599601},
     {-1.91542108074780, 0.91885558323625}},
    {8000,
     {0.53648789255105, -0.42163034350696, -0.00275953611929, 0.04267842219415, -0.10214864179676, 0.14590772289388,
      -0.02459864859345, -0.11202315195388, -0.04060034127000, 0.04788665548180, -0.02217936801134},
     {-0.25049871956020, -0.43193942311114, -0.03424681017675, -0.04678328784242, 0.26408300200955,
      0.15113130533216, -0.17556493366449, -0.18823009262115, 0.05477720428674, 0.04704409688120},
     {0.94597685600279, -1.89195371200558, 0.94597685600279},
     {-1.88903307939452, 0.89487434461664}},
};

}  // namespace

bool GainAnalysis::Init(long sampleRate) {
    // With the pointers cleared first, a rate without a row leaves yule_ null, and AnalyzeSamples
    // then refuses to run instead of using the filters of an earlier rate.
    yule_ = butter_ = nullptr;
    for (const RateFilters& filters : kFilters)
        if (filters.sampleRate == sampleRate) {
            // Pointers are enough here because the table has static storage and outlives the
            // object's use of it.
            yuleB_ = filters.yuleB;
            yule_ = filters.yuleA;
            butterB_ = filters.butterB;
            butter_ = filters.butterA;
        }
    if (!yule_) return false;
    // Rounded up to whole samples: 11025 Hz gives 551.25 and so 552, while 44100 Hz gives exactly
    // 2205.
    windowSamples_ = static_cast<long>(std::ceil(static_cast<double>(sampleRate) * kWindowSeconds));
    histogram_.assign(kHistogramSize, 0);
    ResetFilters();
    return true;
}

// Forgets the past of both channels and drops the open window. The histogram and the coefficients
// are left alone.
void GainAnalysis::ResetFilters() {
    for (Channel& channel : channels_) channel = Channel{};
    windowFill_ = 0;
    leftSum_ = rightSum_ = 0.0;
}

// Returns one filtered sample and moves the history on by one, so it has to run once per sample,
// in order, on the Channel of that side. The first filter's output, step, is the second one's
// input.
double GainAnalysis::Channel::Filter(double sample, const double* yuleB, const double* yuleA, const double* butterB,
                                     const double* butterA) {
    double step = kDenormalGuard + sample * yuleB[0];
    for (int i = 0; i < kYuleOrder; ++i) step += yuleIn[i] * yuleB[i + 1] - yuleOut[i] * yuleA[i];
    // Shifted from the oldest entry down, so each value is copied before it is overwritten. The
    // new pair goes in only after the sum above has used the old history.
    for (int i = kYuleOrder - 1; i > 0; --i) {
        yuleIn[i] = yuleIn[i - 1];
        yuleOut[i] = yuleOut[i - 1];
    }
    yuleIn[0] = sample;
    yuleOut[0] = step;

    double out = step * butterB[0];
    for (int i = 0; i < kButterOrder; ++i) out += butterIn[i] * butterB[i + 1] - butterOut[i] * butterA[i];
    // The same shift written out for two entries: index 0 must be saved in index 1 before it is
    // replaced.
    butterIn[1] = butterIn[0];
    butterOut[1] = butterOut[0];
    butterIn[0] = step;
    butterOut[0] = out;
    return out;
}

bool GainAnalysis::AnalyzeSamples(const double* left, const double* right, size_t count, int channels) {
    if (!yule_ || !left || (channels != 1 && channels != 2) || (channels == 2 && !right)) return false;
    // The mono samples run through both channels and double the energy; the factor 0.5 below then
    // gives the same level as stereo with two equal sides.
    if (channels == 1) right = left;
    for (size_t i = 0; i < count; ++i) {
        const double l = channels_[0].Filter(left[i], yuleB_, yule_, butterB_, butter_);
        const double r = channels_[1].Filter(right[i], yuleB_, yule_, butterB_, butter_);
        leftSum_ += l * l;
        rightSum_ += r * r;
        // A window still open when the samples run out stays in the sums, and the next call
        // continues it.
        if (++windowFill_ < windowSamples_) continue;
        // The mean square of both sides in dB, scaled to histogram steps: filtered samples of size
        // 1000 on both sides give 1000000, which is 60 dB and step 6000. The 1e-37 keeps the
        // logarithm finite when the sums are zero.
        const double level =
            kStepsPerDb * 10.0 * std::log10((leftSum_ + rightSum_) / static_cast<double>(windowFill_) * 0.5 + 1e-37);
        int step = static_cast<int>(level);
        // Levels below 0 dB, as on silence, are counted in the first step and levels of 120 dB or
        // more in the last.
        if (step < 0) step = 0;
        if (step >= kHistogramSize) step = kHistogramSize - 1;
        ++histogram_[static_cast<size_t>(step)];
        // Only the sums restart; the filter history runs on across the window's edge, as the
        // signal does.
        leftSum_ = rightSum_ = 0.0;
        windowFill_ = 0;
    }
    return true;
}

double GainAnalysis::GetTitleGain() {
    uint64_t windows = 0;
    for (uint32_t n : histogram_) windows += n;
    // Stays the answer when no window was completed. It is a marker and not a gain, so callers
    // must test for it.
    double gain = kNotEnoughSamples;
    if (windows > 0) {
        // The loudest 5 % of the windows are left out.
        auto louder = static_cast<int64_t>(std::ceil(static_cast<double>(windows) * (1.0 - kPercentile)));
        // Walks down from the loudest step, taking its windows off the count, and stops where the
        // count is used up. With 30 windows the count is 2 (1.5 rounded up), so the second loudest
        // window decides. The count is at most the number of windows, so the loop breaks before
        // step can wrap below 0.
        size_t step = histogram_.size();
        while (step-- > 0)
            if ((louder -= histogram_[step]) <= 0) break;
        // Step 7000 is 70 dB and gives 64.82 - 70 = -5.18 dB: the louder the track, the lower the
        // gain.
        gain = kPinkReference - static_cast<double>(step) / kStepsPerDb;
    }
    // Zeroes the counts but keeps the size, which AnalyzeSamples relies on when it indexes the
    // histogram.
    histogram_.assign(histogram_.size(), 0);
    ResetFilters();
    return gain;
}
