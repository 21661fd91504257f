/*
 * Turns preference items and facts about the job's picture into the numbers and flag words that
 * xvidcore's records carry. Items that pick from a table are clamped to it, so a stale or
 * out-of-range preference still gives a usable row. Nothing is cached: the preferences are read
 * again at each call, so two calls agree only while the preferences stay the same. The flag
 * builders start from a preset or zero and only add bits. XvidMotionFlags needs the finished VOP
 * flags, so XvidVopFlags has to run before it.
 */
#include "encoders/xvid_settings.h"

#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// The row's position is the preference item, so rows can't be reordered or inserted without
// changing what stored settings mean. The first row's flags, -129, are all bits except 0x80:
// B-frames allowed, DivX rules off. Of the others, 64 and 65 lack bit 0x2 and so forbid B-frames,
// 127 allows them, 129 is DivX without them, and 195 and 203 are DivX with them.
constexpr XvidProfile kProfiles[] = {
    {"", 0, 0, 0, 0, -1, -129},
    {"sp0", 8, 163680, 64000, 0, -1, 64},
    {"sp1", 1, 163680, 64000, 0, -1, 65},
    {"sp2", 2, 654720, 128000, 0, -1, 65},
    {"sp3", 3, 654720, 384000, 0, -1, 65},
    {"asp0", 240, 163680, 128000, 0, -1, 127},
    {"asp1", 241, 163680, 128000, 0, -1, 127},
    {"asp2", 242, 654720, 384000, 0, -1, 127},
    {"asp3", 243, 654720, 768000, 0, -1, 127},
    {"asp4", 244, 1309440, 3000000, 0, -1, 127},
    {"asp5", 245, 1833216, 8000000, 0, -1, 127},
    {"dxnhandheld", 0, 262144, 537600, 800000, 0, 129},
    {"dxnportntsc", 0, 3145728, 4854000, 8000000, 1, 195},
    {"dxnportpal", 0, 3145728, 4854000, 8000000, 1, 195},
    {"dxnhtntsc", 0, 3145728, 4854000, 8000000, 1, 203},
    {"dxnhtpal", 0, 3145728, 4854000, 8000000, 1, 203},
    {"dxnhdtv", 0, 6291456, 9708400, 16000000, 2, 203},
};
// Both preset tables are indexed by the preference item. Equal neighbours are separate items with
// the same effect, such as VOP items 2 and 3.
constexpr int kVopPresets[] = {0, 2, 6, 6, 14, 142};
constexpr int kMotionPresets[] = {0, 1, 17, 83, 12371, 12371, 15443};
constexpr int kMaxQuantiserBase = 128;
constexpr int kDefaultThreadCap = 4;

// Frame-record flag bits.
constexpr int kVolMpegQuant = 0x1, kVolQuarterPel = 0x4, kVolGmc = 0x8, kVolInterlaced = 0x20;
constexpr int kVopInter4v = 0x4, kVopGreyscale = 0x40, kVopHqAcPrediction = 0x80, kVopModeDecisionRd = 0x100,
              kVopRdBFrames = 0x2000;
constexpr int kMotionQuarterPel16 = 0x80, kMotionQuarterPel8 = 0x100, kMotionGmeRefine = 0x200,
              kMotionTurbo = 0x3e000000;
// Indexed by the vhq level. Level 1 adds no motion bits; its only effect is the mode decision bit
// in the VOP flags.
constexpr int kMotionVhq[] = {0, 0, 0x14000, 0xbc000, 0xfc000};
constexpr int kGlobalPacked = 0x1, kGlobalClosedGop = 0x2, kGlobalDivX5UserData = 0x20;

template <typename Table>
auto& Nearest(const Table& table, int item) {
    // With the six VOP presets, item 9 reads index 5 and item -1 reads index 0.
    return table[std::clamp(item, 0, static_cast<int>(std::size(table)) - 1)];
}

bool Set(const char* key) { return GetPrefInt(key) != 0; }

}  // namespace

const XvidProfile& XvidProfileRow(int item) { return Nearest(kProfiles, item); }
int XvidVopPreset(int item) { return Nearest(kVopPresets, item); }
int XvidMotionPreset(int item) { return Nearest(kMotionPresets, item); }

// Tries each denominator upwards from the nearest whole number. Quality 33 means 21.1: it starts
// at 21/1, improves to 127/6 and ends at 211/10. Quality 100 gives 1/1 and quality 0 gives 31/1.
XvidFraction XvidQualityQuantiser(int quality) {
    // Only the denominator is bounded: libavutil's av_d2q bounds the numerator
    // too, which would turn 21.1 into 127/6.
    const double quantiser = (100 - quality) * 30 / 100.0 + 1;
    XvidFraction best{static_cast<int>(std::lround(quantiser)), 1};
    double bestError = std::fabs(quantiser - best.increment);
    for (int base = 2; base <= kMaxQuantiserBase && bestError > 1e-9; ++base) {
        const int increment = static_cast<int>(std::lround(quantiser * base));
        const double error = std::fabs(quantiser - static_cast<double>(increment) / base);
        // The margin keeps rounding noise from replacing a fraction with an equal one of larger
        // denominator, such as 21/1 with 42/2.
        if (error < bestError - 1e-12) {
            best = {increment, base};
            bestError = error;
        }
    }
    return best;
}

int XvidMaxKeyInterval(int keyint, int fpsNum, int fpsDen) {
    if (keyint > 0) return keyint;
    // The product is taken in 64 bits because a large rate numerator times ten can overflow an
    // int. 30000/1001 gives 299, the fraction dropped; a zero denominator gives 0.
    return fpsDen > 0 ? static_cast<int>(static_cast<int64_t>(fpsNum) * 10 / fpsDen) : 0;
}

int XvidThreads(int processors, int workers) {
    int threads = GetPrefInt("videoenc.xvid.threads");
    if (threads == 0) threads = std::min(std::max(processors, 1), kDefaultThreadCap);
    // The cap applies only to the automatic count, while this division also applies to a
    // configured one. Four threads among three workers become 4 / 3 + 1 = 2; the added one keeps
    // the share from reaching zero.
    if (workers > 1 && Set("overall.task.adjustThreads")) threads = threads / workers + 1;
    return threads;
}

// Global flags are added to those already in the record. When the B-frame branch is not taken, the
// three B-frame fields keep the caller's values.
void SetXvidGopFields(XvidCreate& create, const XvidProfile& profile, int fieldOrder) {
    const bool divx = profile.flags & XvidProfileDivX;
    if (Set("videoenc.xvid.packed")) create.globalFlags |= kGlobalPacked;
    if (Set("videoenc.xvid.closedgop")) create.globalFlags |= kGlobalClosedGop;
    if ((profile.flags & XvidProfileAllowsBFrames) && !(divx && fieldOrder == 'p')) {
        create.maxBFrames = GetPrefInt("videoenc.xvid.bframes");
        create.bQuantRatio = GetPrefInt("videoenc.xvid.b_ratio");
        create.bQuantOffset = GetPrefInt("videoenc.xvid.b_offset");
        if (divx) {
            // A preference of 3 becomes 1 under a row that allows 1; packed and closed GOP are
            // then set whatever their own preferences say.
            if (profile.maxBFrames >= 0) create.maxBFrames = std::min(create.maxBFrames, profile.maxBFrames);
            create.globalFlags |= kGlobalPacked | kGlobalClosedGop;
        }
    }
    if (divx) create.globalFlags |= kGlobalDivX5UserData;
}

int XvidVolFlags(int fieldOrder) {
    int flags = 0;
    if (Set("videoenc.xvid.quantType")) flags |= kVolMpegQuant;
    if (Set("videoenc.xvid.qpel")) flags |= kVolQuarterPel;
    if (Set("videoenc.xvid.gmc")) flags |= kVolGmc;
    // Interlaced coding is flagged only if the deinterlacing mode is 0, since otherwise the
    // picture's field order no longer describes what gets encoded.
    if (GetPrefInt("videofilter.deint.mode") == 0 && fieldOrder != 'p') flags |= kVolInterlaced;
    return flags;
}

int XvidVopFlags() {
    int flags = XvidVopPreset(GetPrefInt("videoenc.xvid.vop"));
    if (Set("videoenc.xvid.greyscale")) flags |= kVopGreyscale;
    if (Set("videoenc.xvid.bvhq")) flags |= kVopRdBFrames;
    if (Set("videoenc.xvid.hqac")) flags |= kVopHqAcPrediction;
    const int vhq = GetPrefInt("videoenc.xvid.vhq");
    if (vhq >= 1 && vhq <= 4) flags |= kVopModeDecisionRd;
    return flags;
}

int XvidMotionFlags(int vopFlags, bool lastPass) {
    int flags = XvidMotionPreset(GetPrefInt("videoenc.xvid.meQuality"));
    if (Set("videoenc.xvid.gmc")) flags |= kMotionGmeRefine;
    if (Set("videoenc.xvid.qpel")) {
        flags |= kMotionQuarterPel16;
        // Quarter-pel refinement of 8x8 blocks is added only when the VOP flags allow four vectors
        // per macroblock, which presets 0 and 1 do not.
        if (vopFlags & kVopInter4v) flags |= kMotionQuarterPel8;
    }
    if (Set("videoenc.xvid.turbo") && !lastPass) flags |= kMotionTurbo;
    const int vhq = GetPrefInt("videoenc.xvid.vhq");
    // The range check also keeps the index inside the five-entry table.
    if (vhq >= 1 && vhq <= 4) flags |= kMotionVhq[vhq];
    return flags;
}

// Strides are in bytes and assume rows without padding: a width of 720 gives 720 for the planar
// formats, 1440 for YUY2 and 2160 for 24-bit RGB.
XvidInputLayout XvidInputFor(int colorSpace, int width) {
    switch (colorSpace) {
        case kColorI420: return {XvidCspI420, width};
        case kColorYV12: return {XvidCspYV12, width};
        case kColorYUY2: return {XvidCspYUY2, 2 * width};
        case kColorRGB24: return {XvidCspRGB, 3 * width};
        case kColorBGR24: return {XvidCspBGR, 3 * width};
        default: return {0, 0};
    }
}

std::string XvidVersionText(const XvidGlobalInfoRecord& info) {
    std::string text;
    if (info.build && *info.build) {
        text = info.build;
    } else {
        char number[40];
        // Hexadecimal keeps the version's digits readable: 0x10300 prints as 10300.
        std::snprintf(number, sizeof number, "xvid version %X", static_cast<unsigned>(info.actualVersion));
        text = number;
    }
    text += "\nCPU flags:";
    const struct {
        unsigned bit;
        const char* name;
    } features[] = {{0x1, " mmx"},     {0x2, " mmx2"},    {0x4, " sse"},   {0x8, " sse2"},
                    {0x100, " sse3"},  {0x200, " sse4.1"}, {0x10, " 3dnow"}, {0x20, " 3dnow-ext"}};
    // Names come out in table order, and reported bits without an entry are left out.
    for (const auto& feature : features)
        if (info.cpuFlags & feature.bit) text += feature.name;
    return text;
}
