// The -vf-add chain of a task's picture settings.
#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/player_option_text.h"
#include "sources/player_options.h"

#include <string_view>

namespace {

std::string Number(int value) { return FormatInt(value); }
std::string Decimal(double value) { return FormatGeneral(value, 6); }
// One -vf-add item that holds text from elsewhere: one argument, whatever it holds.
std::string Filter(std::string_view filter) { return " -vf-add " + QuoteArgument(filter); }

// The scaler item whose cubic parameters B and C apply: "Bicubic", which is
// libswscale's SWS_BICUBIC (1 << 2) and MPlayer's -sws 2.
constexpr int kBicubicAlgorithm = 3;

// Mode 1 deinterlaces every clip, mode 2 only those whose scanMode is not 'p'; any other mode adds
// nothing. A clip of unknown scan type is therefore deinterlaced in mode 2.
std::string Deinterlacer(const VideoStreamInfo& video) {
    int mode = GetPrefInt("videofilter.deint.mode");
    if (mode != 1 && !(mode == 2 && video.scanMode != 'p')) return std::string();
    switch (GetPrefInt("videofilter.deint.algorithm")) {
        case 0: return " -vf-add pp=lb";
        case 1: return " -vf-add pp=li";
        case 2: return " -vf-add pp=ci";
        case 3: return " -vf-add pp=md";
        case 4: return " -vf-add pp=l5";
        case 6: {
            const char* options = GetPrefString("videofilter.deint.kerndeint");
            if (!*options) return " -vf-add kerndeint";
            // The double colon leaves the argument between the preference text and the field order
            // empty. With "10" and a scanMode of 't' the item is "kerndeint=10::1"; any other
            // scanMode ends it in 0.
            return Filter("kerndeint=" + std::string(options) + "::" + (video.scanMode == 't' ? "1" : "0"));
        }
        case 7: return " -vf-add yadif=" + Number(GetPrefInt("videofilter.deint.yadif"));
        // The installed MPlayer has no motion-compensating deinterlacer, and its
        // frame-dropping one (dint) aborts on every input: both become yadif
        // in its default mode, one frame per frame.
        case 5:
        case 8: return " -vf-add yadif";
        default: return std::string();
    }
}

// One delogo item per rectangle. The installed delogo takes x:y:w:h:t only,
// with no frame range, so a rectangle applies to the whole clip.
std::string LogoRemoval() {
    if (!GetPrefInt("videofilter.delogo.enabled")) return std::string();
    std::string_view list = GetPrefString("videofilter.delogo.list");
    // Without a list, the single rectangle from the separate preferences is used; a list replaces
    // it altogether.
    if (list.empty()) {
        return " -vf-add delogo=" + Number(GetPrefInt("videofilter.delogo.x")) + ":" +
               Number(GetPrefInt("videofilter.delogo.y")) + ":" + Number(GetPrefInt("videofilter.delogo.w")) + ":" +
               Number(GetPrefInt("videofilter.delogo.h")) + ":" + Number(GetPrefInt("videofilter.delogo.thickness"));
    }
    std::string text;
    while (!list.empty()) {
        // Items are separated by '|', and the text after an item's first space is dropped.
        // "10:20:64:32:4 5-90|0:0:8:8:1" gives delogo=10:20:64:32:4 and then delogo=0:0:8:8:1.
        size_t bar = list.find('|');
        std::string_view item = list.substr(0, bar);
        // Without another bar the rest becomes empty, which ends the loop.
        list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
        std::string_view rectangle = item.substr(0, item.find(' '));
        // An empty item, as between two bars in a row, adds no filter.
        if (!rectangle.empty()) text += Filter("delogo=" + std::string(rectangle));
    }
    return text;
}

// Collects the chosen steps into one pp item. Denoise mode 1 belongs here, as the tn step, which
// is why Denoiser starts at mode 2.
std::string PostProcessing() {
    static const PrefOption kTable[] = {
        {"videofilter.postproc.level", "|al|al:f"}, {"videofilter.postproc.hdeblock", "ha"},
        {"videofilter.postproc.vdeblock", "va"},    {"videofilter.postproc.dering", "dr"},
        {"videofilter.denoise.mode", "|tn:1:2:3||"}, {nullptr, nullptr},
    };
    std::string text = ThePrefs().BuildOptions(kTable, "/");
    // The joined text starts with its separator, which is cut off: "/ha/va" becomes "pp=ha/va".
    return text.empty() ? text : " -vf-add pp=" + text.substr(1);
}

// Mode 2 selects denoise3d and anything higher hqdn3d; both take the same three strengths in the
// same order.
std::string Denoiser() {
    int mode = GetPrefInt("videofilter.denoise.mode");
    if (mode <= 1) return std::string();
    return std::string(" -vf-add ") + (mode == 2 ? "denoise3d" : "hqdn3d") + "=" +
           Number(GetPrefInt("videofilter.denoise.luma")) + ":" + Number(GetPrefInt("videofilter.denoise.chroma")) +
           ":" + Number(GetPrefInt("videofilter.denoise.strength"));
}

// Writes the scale item when the output size differs from the picture that
// reaches it; true when it did.
bool Scaling(const VideoStreamInfo& video, const OutputPicture& output, const CropRect& crop, std::string& text) {
    // An output size with a zero side is unknown, so no scaling can be derived from it.
    if (output.width == 0 || output.height == 0) return false;
    int32_t width = video.width, height = video.height;
    // The scaler sits behind the crop item, so the comparison has to use the cropped size. A
    // 1920x1080 clip cropped to 1920x800 for a 1920x800 output needs no scale item. A zero crop
    // side keeps the stream's own size.
    if (GetPrefInt("videofilter.scale.enabled") && GetPrefInt("videofilter.crop.mode") != 0) {
        if (crop.width) width = crop.width;
        if (crop.height) height = crop.height;
    }
    if (output.width == width && output.height == height) return false;
    std::string scale = "scale=" + Number(output.width) + ":" + Number(output.height) + ":" +
                        Number(GetPrefInt("videofilter.scale.interlaced") ? 1 : 0) + ":" +
                        Number(GetPrefInt("videofilter.scale.chroma"));
    const char* param = GetPrefString("videofilter.scale.param");
    // The free text takes the place of the two cubic parameters, so they are not written as well.
    if (*param) {
        scale += ":" + std::string(param);
    } else if (GetPrefInt("videofilter.scale.algorithm") == kBicubicAlgorithm) {
        scale += ":" + Decimal(GetPrefFloat("videofilter.scale.cubicParamB")) + ":" +
                 Decimal(GetPrefFloat("videofilter.scale.cubicParamC"));
    }
    text += Filter(scale);
    return true;
}

// Mode 1 sharpens and higher modes blur by negating the amount. Nothing is written unless at least
// one of luma and chroma is chosen.
std::string Unsharp() {
    int mode = GetPrefInt("videofilter.unsharp.mode");
    bool luma = GetPrefInt("videofilter.unsharp.luma") != 0, chroma = GetPrefInt("videofilter.unsharp.chroma") != 0;
    if (mode <= 0 || !(luma || chroma)) return std::string();
    // The preference is in hundredths: 50 gives 0.5 in mode 1 and -0.5 in mode 2. Both planes
    // share this amount and the matrix size.
    float amount = static_cast<float>(GetPrefInt("videofilter.unsharp.amount") * (mode == 1 ? 1 : -1)) / 100.0f;
    std::string size = Number(GetPrefInt("videofilter.unsharp.width")) + "x" +
                       Number(GetPrefInt("videofilter.unsharp.height"));
    std::string text = " -vf-add unsharp=";
    if (luma) text += "l" + size + ":" + Decimal(amount) + ":";
    if (chroma) text += "c" + size + ":" + Decimal(amount);
    return text;
}

std::string Borders() {
    if (!GetPrefInt("videofilter.expand.enabled")) return std::string();
    CropRect expand{GetPrefInt("videofilter.expand.x"), GetPrefInt("videofilter.expand.y"),
                    GetPrefInt("videofilter.expand.width"), GetPrefInt("videofilter.expand.height")};
    return " -vf-add expand=" + ExpandValue(expand) + (GetPrefInt("videofilter.expand.osd") ? ":1" : "");
}

// Writes one eq2 item with all its values as soon as one of the six preferences differs from its
// default, and nothing otherwise. Hue is not among them; it has its own filter.
std::string ColourEqualiser() {
    static const char* const kKeys[] = {"videofilter.eq.contrast",  "videofilter.eq.brightness",
                                        "videofilter.eq.saturation", "videofilter.eq.gammaRed",
                                        "videofilter.eq.gammaGreen", "videofilter.eq.gammaBlue"};
    bool changed = false;
    for (const char* key : kKeys) changed = changed || !ThePrefs().IsDefault(key);
    if (!changed) return std::string();
    float red = GetPrefFloat("videofilter.eq.gammaRed"), green = GetPrefFloat("videofilter.eq.gammaGreen"),
          blue = GetPrefFloat("videofilter.eq.gammaBlue");
    // The preferences are integers on different scales: contrast 50, brightness 0 and saturation
    // 100 become 1.00, 0.00 and 1.00, the values that leave the picture unchanged.
    float contrast = static_cast<float>(GetPrefInt("videofilter.eq.contrast")) / 50.0f;
    float brightness = static_cast<float>(GetPrefInt("videofilter.eq.brightness")) / 100.0f;
    float saturation = static_cast<float>(GetPrefInt("videofilter.eq.saturation")) / 100.0f;
    auto two = [](float v) { return FormatFixed(v, 2); };
    std::string values = two(contrast) + ":" + two(brightness) + ":" + two(saturation);
    // Equal gammas fit in the leading overall gamma. Otherwise that one is 1 and the channels
    // follow at the end: red 1.2 with green and blue at 1 gives
    // "eq2=1:1.00:0.00:1.00:1.20:1.00:1.00" with neutral other values.
    if (red == green && green == blue) return " -vf-add eq2=" + two(red) + ":" + values;
    return " -vf-add eq2=1:" + values + ":" + two(red) + ":" + two(green) + ":" + two(blue);
}

std::string Rotation() {
    std::string text;
    int mode = GetPrefInt("videofilter.rotate.mode");
    // Modes 1 to 4 map to the filter's 0 to 3. Mode 5 is a half turn, made from a vertical and a
    // horizontal flip.
    if (mode >= 1 && mode <= 4) text += " -vf-add rotate=" + Number(mode - 1);
    else if (mode == 5) text += " -vf-add flip -vf-add mirror";
    // Independent of the mode and applied after it, so with mode 5 a second flip cancels the
    // first.
    if (GetPrefInt("videofilter.rotate.flip")) text += " -vf-add flip";
    if (GetPrefInt("videofilter.rotate.mirror")) text += " -vf-add mirror";
    return text;
}

}  // namespace

// The result is a string literal that the caller must not free. Values without a case, negative
// ones included, give "i420". The 32-bit names are crossed while the 24-bit ones are not.
const char* PlayerFormatName(int colorSpace) {
    switch (colorSpace) {
        case kColorYV12: return "yv12";
        case kColorI422: return "422p";
        case kColorI444: return "444p";
        case kColorYUY2: return "yuy2";
        case kColorRGB24: return "rgb24";
        case kColorBGR24: return "bgr24";
        case kColorRGB32: return "bgr32";
        case kColorBGR32: return "rgb32";
        default: return "i420";
    }
}

// Each -vf-add appends to the chain, so the order of these calls is the order in which the picture
// is processed. Deinterlacing comes before cropping and scaling because resizing would blend the
// lines of the two fields.
std::string BuildVideoFilterOptions(const Task& task, const OutputPicture& output, const char* extraFilters,
                                    bool forMEncoder, int colorSpace) {
    // Also guards the front() call below.
    if (task.videoStreams.empty()) return std::string();
    const VideoStreamInfo& video = task.videoStreams.front();
    std::string text;

    if (forMEncoder && GetPrefInt("videoenc.mencoder.softskip")) text += " -vf-add softskip";
    text += Deinterlacer(video);
    text += LogoRemoval();

    CropRect crop, expand;
    // Both rectangles keep their initial state when cropping is off or the computation fails, and
    // crop is passed on to Scaling in either case.
    if (GetPrefInt("videofilter.crop.mode") != 0 && ComputeCropExpand(task, output, crop, expand)) {
        if (!crop.IsNone()) text += " -vf-add crop=" + CropValue(crop);
        if (!expand.IsNone()) text += " -vf-add expand=" + ExpandValue(expand);
    }
    switch (GetPrefInt("videofilter.itf.type")) {
        case 1: text += " -vf-add detc"; break;
        case 2: text += " -vf-add pullup"; break;
        default: break;
    }
    text += PostProcessing();
    text += Denoiser();
    // Remembered for two later decisions: whether the format item needs a scaler added, and
    // whether -sws has anything to act on.
    const bool scaled = Scaling(video, output, crop, text);
    text += Unsharp();
    text += Borders();
    text += ColourEqualiser();
    if (int hue = GetPrefInt("videofilter.eq.hue")) text += " -vf-add hue=" + Number(hue);
    text += Rotation();

    static const PrefOption kExtra[] = {
        {"videofilter.extra.swapuv", "swapuv"}, {"videofilter.extra.options", ""}, {nullptr, nullptr}};
    // The prefix is part of the separator, so each option that is set becomes a filter of its own.
    text += ThePrefs().BuildOptions(kExtra, " -vf-add ");

    // A negative colorSpace asks for no conversion. The bare scale item puts a converter ahead of
    // the format item, and is left out when Scaling has already written one.
    if (forMEncoder && colorSpace >= 0) {
        if (!scaled) text += " -vf-add scale";
        text += std::string(" -vf-add format=") + PlayerFormatName(colorSpace);
    }
    // The caller's filters come last and see the finished picture; the whole text is quoted as one
    // argument.
    if (extraFilters && *extraFilters) text += Filter(extraFilters);
    // This is a player option, not a chain item. The preference counts from 1, so 1 becomes "-sws
    // 0", and 0 leaves the choice to the player.
    if (scaled && GetPrefInt("videofilter.scale.algorithm") > 0)
        text += " -sws " + Number(GetPrefInt("videofilter.scale.algorithm") - 1);
    return text;
}
