// The crop and border rectangles of a task's picture.
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"
#include "sources/player_option_text.h"
#include "sources/player_options.h"

#include <limits>

namespace {

// Truncates toward zero; a quotient without a number (from a zero aspect) gives 0.
int32_t Truncate(double value) {
    // The negated test also catches NaN, which fails both comparisons; converting NaN or an
    // out-of-range double to an integer is undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
    return static_cast<int32_t>(value);
}

// The display aspect the output should have, by "overall.video.ar".
double TargetAspect(int32_t width, int32_t height, double sourceAspect, double pixelAspect) {
    switch (GetPrefInt("overall.video.ar")) {
        case 0:
            // Target and source are then equal, so crop modes 2 and 3 change nothing.
            return sourceAspect;
        case 1:
            // Output size times pixel shape: 720x576 with a pixel aspect of 16/15 gives 4/3. An
            // unknown pixel aspect counts as square.
            return pixelAspect > 0 ? width * pixelAspect / height : static_cast<double>(width) / height;
        case 2:
            return static_cast<float>(GetPrefInt("overall.video.arNum")) /
                   static_cast<float>(GetPrefInt("overall.video.arDen"));
        case 3: {
            // Here the two numbers are a pixel aspect, not a display aspect as in case 2: 16 and
            // 15 at 720x576 give 4/3. Values below 1 fall back to square pixels.
            int num = GetPrefInt("overall.video.arNum");
            int den = GetPrefInt("overall.video.arDen");
            if (num >= 1 && den >= 1) return static_cast<double>(num) / den * width / height;
            return static_cast<double>(width) / height;
        }
        default:
            return static_cast<double>(4.0f / 3.0f);
    }
}

// A crop that reaches outside the picture keeps the picture and turns the
// outside part into a border.
void SplitOutsideCrop(CropRect& crop, CropRect& expand, int32_t sourceWidth, int32_t sourceHeight) {
    // Drops the border the caller took from the preferences; from here on only the crop decides
    // it.
    expand = CropRect{};
    if (crop.x < 0) {
        expand.x = -crop.x;
        // The full width has to be saved before the crop shrinks. For a 640 wide source, x -10 and
        // width 660 give a border of width 660 at offset 10; the crop becomes 650 wide at 0, and
        // the check below cuts it to 640.
        expand.width = crop.width;
        crop.width += crop.x;
        crop.x = 0;
    }
    if (crop.y < 0) {
        expand.y = -crop.y;
        expand.height = crop.height;
        crop.height += crop.y;
        crop.y = 0;
    }
    if (crop.width > sourceWidth) {
        // A width already saved above is the full one and must stay.
        if (expand.width == 0) expand.width = crop.width;
        crop.width = sourceWidth;
    }
    if (crop.height > sourceHeight) {
        if (expand.height == 0) expand.height = crop.height;
        crop.height = sourceHeight;
    }
}

}  // namespace

std::string NumberOrEmpty(long long value) { return value ? FormatInt(value) : std::string(); }

// Offsets are written even when 0, unlike in ExpandValue: 640x480 at 0,0 gives "640:480:0:0".
std::string CropValue(const CropRect& crop) {
    return NumberOrEmpty(crop.width) + ":" + NumberOrEmpty(crop.height) + ":" + FormatInt(crop.x) + ":" +
           FormatInt(crop.y);
}

// A zero leaves its field empty, so 720x576 without offsets gives "720:576::".
std::string ExpandValue(const CropRect& expand) {
    return NumberOrEmpty(expand.width) + ":" + NumberOrEmpty(expand.height) + ":" + NumberOrEmpty(expand.x) + ":" +
           NumberOrEmpty(expand.y);
}

// Works on the first video stream and returns false, with both outputs untouched, when there is
// none or a source or output dimension is 0. The border starts from the preferences, and the crop
// mode may then replace all or part of it.
bool ComputeCropExpand(const Task& task, const OutputPicture& output, CropRect& cropOut, CropRect& expandOut) {
    if (task.videoStreams.empty()) return false;
    const VideoStreamInfo& stream = task.videoStreams.front();
    const int32_t sw = stream.width, sh = stream.height;
    if (sw == 0 || sh == 0 || output.width == 0 || output.height == 0) return false;

    // An unknown display aspect compares neither above nor below the target.
    const double source = stream.darDen ? static_cast<double>(stream.darNum) / stream.darDen
                                        : std::numeric_limits<double>::quiet_NaN();
    const double pixel = stream.pixelAspect;
    const double target = TargetAspect(output.width, output.height, source, pixel);

    CropRect expand{GetPrefInt("videofilter.expand.x"), GetPrefInt("videofilter.expand.y"),
                    GetPrefInt("videofilter.expand.width"), GetPrefInt("videofilter.expand.height")};
    CropRect crop;
    const CropRect taskCrop{static_cast<int32_t>(task.cropLeft), static_cast<int32_t>(task.cropTop),
                            static_cast<int32_t>(task.cropWidth), static_cast<int32_t>(task.cropHeight)};

    switch (GetPrefInt("videofilter.crop.mode")) {
        case 1: {
            crop = CropRect{GetPrefInt("videofilter.crop.left"), GetPrefInt("videofilter.crop.top"),
                            GetPrefInt("videofilter.crop.width"), GetPrefInt("videofilter.crop.height")};
            if (crop.IsNone()) crop = taskCrop;
            // A crop of exactly the whole picture skips the split, which would clear the border
            // from the preferences.
            bool whole = crop.x == 0 && crop.y == 0 && crop.width == sw && crop.height == sh;
            if (!crop.IsNone() && !whole) SplitOutsideCrop(crop, expand, sw, sh);
            break;
        }
        case 2:
            // Cuts the sides of a picture that is too wide, or the top and bottom of one too
            // narrow, and centres the rest. With square pixels and a target of 1.5, 1920x1080
            // keeps 1620 columns from x 150, and 720x576 keeps 480 rows from y 48.
            if (source > target) {
                int32_t w = Truncate(sh * target / pixel);
                crop = CropRect{(sw - w) / 2, 0, w, sh};
            } else if (source < target) {
                int32_t h = Truncate(sw / target * pixel);
                crop = CropRect{0, (sh - h) / 2, sw, h};
            }
            break;
        case 3:
            // Pads instead of cutting: with square pixels and a target of 1.5, 1920x1080 gets
            // height 1280 and y 100, and 720x576 gets width 864 and x 72. The other axis keeps its
            // values from the preferences.
            if (source > target) {
                expand.height = Truncate(static_cast<float>(sw) / target * pixel);
                expand.y = (expand.height - sh) / 2;
            } else if (source < target) {
                expand.width = Truncate(sh * target / pixel);
                expand.x = (expand.width - sw) / 2;
            }
            break;
        case 4: {
            int32_t x = GetPrefInt("videofilter.crop.left");
            int32_t y = GetPrefInt("videofilter.crop.top");
            // Only the left and top margins fall back to the task's crop; right and bottom still
            // come from the preferences.
            if (x == 0 && y == 0) {
                x = taskCrop.x;
                y = taskCrop.y;
            }
            // The preferences hold margins here, not a size: 10, 20, 30 and 40 for left, top,
            // right and bottom turn 640x480 into 600x420 at 10,20.
            crop = CropRect{x, y, sw - x - GetPrefInt("videofilter.crop.right"),
                            sh - y - GetPrefInt("videofilter.crop.bottom")};
            break;
        }
        default:
            break;
    }

    // A border as large as the source adds nothing on that axis; 0 makes ExpandValue leave the
    // field empty.
    if (expand.width == sw) expand.width = 0;
    if (expand.height == sh) expand.height = 0;
    cropOut = crop;
    expandOut = expand;
    return true;
}

std::string BuildCropExpandFilter(const Task& task, const OutputPicture& output) {
    CropRect crop, expand;
    if (!ComputeCropExpand(task, output, crop, expand)) return std::string();
    std::string text;
    // The crop has to come before the border: the offsets from SplitOutsideCrop place the already
    // cropped picture inside the larger frame.
    if (GetPrefInt("videofilter.crop.mode") != 0 && !crop.IsNone()) text += ",crop=" + CropValue(crop);
    if (!expand.IsNone()) text += ",expand=" + ExpandValue(expand);
    return text;
}
