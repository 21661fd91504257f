// The video tab (dialog 107) and the video encoder pages.
#include "gui/resources.h"
#include "gui/video_resource_ids.h"

namespace {

using K = ControlKind;

// Rows lie 16 units apart, with buttons and checks from x 4, lists from x 60 and further switches
// reaching x 210, inside the dialog's width of 214. As in Windows dialog templates, a list's
// height counts its opened part: the stream list at y 82 with height 100 would otherwise run past
// the bottom at 108. CtlGroup marks the first button of the ratio and target size pair; the second
// must stay after it and without the mark, or the two would no longer exclude each other.
constexpr ControlTemplate kVideoTabControls[] = {
    {.kind = K::CheckBox, .id = VideoEnabledCheck, .text = "_enabled", .x = 4, .y = 4, .width = 52, .height = 10},
    {.kind = K::DropList, .id = VideoRateKindList, .x = 60, .y = 2, .width = 62, .height = 100},
    {.kind = K::ComboBox, .id = VideoRateValueBox, .x = 126, .y = 2, .width = 50, .height = 100},
    {.kind = K::Static, .id = VideoRateUnitText, .text = "Kbps", .x = 180, .y = 4, .width = 30, .height = 8},
    {.kind = K::PushButton, .id = VideoRateModeButton, .text = "_ratemode", .x = 4, .y = 18, .width = 52,
     .height = 12},
    {.kind = K::DropList, .id = VideoModeList, .x = 60, .y = 18, .width = 80, .height = 100},
    {.kind = K::CheckBox, .id = VideoAutoBitrateCheck, .text = "_auto_bitrate", .x = 144, .y = 19, .width = 66,
     .height = 10},
    {.kind = K::RadioButton, .id = VideoRatioRadio, .text = "_bitrate_ratio", .x = 150, .y = 31, .width = 60,
     .height = 10, .style = CtlGroup},
    {.kind = K::RadioButton, .id = VideoTargetSizeRadio, .text = "_output_size", .x = 150, .y = 42, .width = 60,
     .height = 10},
    {.kind = K::PushButton, .id = VideoFormatButton, .text = "_format", .x = 4, .y = 34, .width = 52, .height = 12},
    {.kind = K::DropList, .id = VideoFormatList, .x = 60, .y = 34, .width = 80, .height = 120},
    {.kind = K::PushButton, .id = VideoEncoderButton, .text = "_encoder", .x = 4, .y = 50, .width = 52, .height = 12},
    {.kind = K::DropList, .id = VideoEncoderList, .x = 60, .y = 50, .width = 80, .height = 120},
    {.kind = K::CheckBox, .id = VideoAutoEncoderCheck, .text = "_auto_select", .x = 144, .y = 56, .width = 66,
     .height = 10},
    {.kind = K::PushButton, .id = VideoSourceButton, .text = "_source", .x = 4, .y = 66, .width = 52, .height = 12},
    {.kind = K::DropList, .id = VideoSourceList, .x = 60, .y = 66, .width = 80, .height = 120},
    {.kind = K::CheckBox, .id = VideoAutoSourceCheck, .text = "_auto_select", .x = 144, .y = 68, .width = 66,
     .height = 10},
    {.kind = K::CheckBox, .id = VideoCopyCheck, .text = "_copy_video", .x = 4, .y = 84, .width = 54, .height = 10},
    {.kind = K::DropList, .id = VideoStreamList, .x = 60, .y = 82, .width = 80, .height = 100},
};

// Labels have no id, since the page's code does not address them. The level is a combo box, not a
// drop list, which lets the user type a level: OnEditChanged and the text branch of ShowH264Level
// depend on that. The two GOP boxes share one label, the smallest distance first and the largest
// second. PageOptionsEdit is just 28 wide because here it shows the motion range beside its track
// bar, not a line of options. The rightmost boxes end at x 202, which leaves 2 units of the width.
constexpr ControlTemplate kX264Controls[] = {
    {.kind = K::Static, .text = "Profile", .x = 4, .y = 4, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageProfileList, .x = 40, .y = 2, .width = 60, .height = 100},
    {.kind = K::Static, .text = "Preset", .x = 104, .y = 4, .width = 30, .height = 8},
    {.kind = K::DropList, .id = PagePresetControl, .x = 136, .y = 2, .width = 64, .height = 120},
    {.kind = K::Static, .text = "Tune", .x = 4, .y = 20, .width = 34, .height = 8},
    {.kind = K::DropList, .id = 1091, .x = 40, .y = 18, .width = 60, .height = 120},
    {.kind = K::Static, .text = "Level", .x = 104, .y = 20, .width = 30, .height = 8},
    {.kind = K::ComboBox, .id = PageLevelBox, .x = 136, .y = 18, .width = 64, .height = 120},
    {.kind = K::Static, .text = "GOP", .x = 4, .y = 36, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = PageX264MinGopCombo, .x = 40, .y = 34, .width = 40, .height = 100},
    {.kind = K::ComboBox, .id = PageX264MaxGopCombo, .x = 84, .y = 34, .width = 40, .height = 100},
    {.kind = K::Static, .text = "B-frames", .x = 128, .y = 36, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = PageBFramesCombo, .x = 164, .y = 34, .width = 38, .height = 100},
    {.kind = K::Static, .text = "ME", .x = 4, .y = 52, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageMotionSearchList, .x = 40, .y = 50, .width = 84, .height = 100},
    {.kind = K::Static, .text = "Ref", .x = 128, .y = 52, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = 1265, .x = 164, .y = 50, .width = 38, .height = 100},
    {.kind = K::Static, .text = "Subq", .x = 4, .y = 68, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = PageSubqCombo, .x = 40, .y = 66, .width = 44, .height = 100},
    {.kind = K::Static, .text = "Range", .x = 88, .y = 68, .width = 24, .height = 8},
    {.kind = K::TrackBar, .id = PageMotionRangeTrack, .x = 112, .y = 66, .width = 56, .height = 12},
    {.kind = K::Edit, .id = PageOptionsEdit, .x = 172, .y = 66, .width = 28, .height = 12},
    {.kind = K::Static, .text = "B-adapt", .x = 4, .y = 84, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageBAdaptList, .x = 40, .y = 82, .width = 44, .height = 100},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 140, .y = 84, .width = 60,
     .height = 12},
};

// The level is a drop list here, so the page has no OnEditChanged, and a level that the list lacks
// cannot be typed. PageCheck1066 carries the dynamic GOP switch and 1070 the deinterlacing one;
// other pages give both numbers other meanings, so a number has to be read together with its
// page's bindings. The four checks stand in two columns, at x 4 and x 100, in rows 14 apart,
// closer than the 16 between the rows of lists.
constexpr ControlTemplate kCudaControls[] = {
    {.kind = K::Static, .text = "Profile", .x = 4, .y = 4, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageProfileList, .x = 40, .y = 2, .width = 56, .height = 100},
    {.kind = K::Static, .text = "Preset", .x = 100, .y = 4, .width = 30, .height = 8},
    {.kind = K::DropList, .id = PagePresetControl, .x = 132, .y = 2, .width = 60, .height = 100},
    {.kind = K::Static, .text = "Level", .x = 4, .y = 20, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageLevelBox, .x = 40, .y = 18, .width = 56, .height = 120},
    {.kind = K::Static, .text = "B-frames", .x = 100, .y = 20, .width = 30, .height = 8},
    {.kind = K::ComboBox, .id = PageBFramesCombo, .x = 132, .y = 18, .width = 44, .height = 100},
    {.kind = K::CheckBox, .id = PageCheck1066, .text = "_dyn_gop", .x = 4, .y = 36, .width = 90, .height = 10},
    {.kind = K::CheckBox, .id = 1067, .text = "CABAC", .x = 100, .y = 36, .width = 90, .height = 10},
    {.kind = K::CheckBox, .id = 1068, .text = "_deblock", .x = 4, .y = 50, .width = 90, .height = 10},
    {.kind = K::CheckBox, .id = 1070, .text = "_deint", .x = 100, .y = 50, .width = 90, .height = 10},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 132, .y = 84, .width = 60,
     .height = 12},
};

// The level must remain a combo box: for an H.264 level that the list lacks, such as 52, OnUpdate
// writes "5.2" into it as text. It is also the one input without a row in g_intelBindings. No
// level items are given here, because OnUpdate refills the box to suit the video format. The
// number 1265 is the reference frame box, as on the x264 page, and is written out in both places,
// so the template and the bindings must be changed together.
constexpr ControlTemplate kIntelControls[] = {
    {.kind = K::Static, .text = "Quality", .x = 4, .y = 4, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageQualityList, .x = 40, .y = 2, .width = 60, .height = 100},
    {.kind = K::CheckBox, .id = 1070, .text = "_intel_hw_accel", .x = 104, .y = 4, .width = 90, .height = 10},
    {.kind = K::Static, .text = "Profile", .x = 4, .y = 20, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageProfileList, .x = 40, .y = 18, .width = 60, .height = 100},
    {.kind = K::Static, .text = "Level", .x = 104, .y = 20, .width = 26, .height = 8},
    {.kind = K::ComboBox, .id = PageLevelBox, .x = 132, .y = 18, .width = 60, .height = 120},
    {.kind = K::Static, .text = "Ref", .x = 4, .y = 36, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = 1265, .x = 40, .y = 34, .width = 44, .height = 100},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 132, .y = 84, .width = 60,
     .height = 12},
};

// The preset control is an edit on this page, and its text is used as a path: the browse button
// starts from it and the open button hands it to the desktop. The check before it shows whether a
// file is named, and the options edit below is closed while one is. The browse and open buttons
// stand one above the other, and with the options edit and the advanced button they end at the
// same right edge, x 196 (160 + 36, 56 + 140 and 136 + 60).
constexpr ControlTemplate kJmControls[] = {
    {.kind = K::CheckBox, .id = PageCheck1066, .text = "_preset", .x = 4, .y = 4, .width = 50, .height = 10},
    {.kind = K::Edit, .id = PagePresetControl, .x = 56, .y = 2, .width = 100, .height = 12},
    {.kind = K::PushButton, .id = PageJmBrowseButton, .text = "_browse", .x = 160, .y = 2, .width = 36, .height = 12},
    {.kind = K::PushButton, .id = PageJmOpenButton, .text = "_open", .x = 160, .y = 18, .width = 36, .height = 12},
    {.kind = K::Static, .text = "Options", .x = 4, .y = 36, .width = 50, .height = 8},
    {.kind = K::Edit, .id = PageOptionsEdit, .x = 56, .y = 34, .width = 140, .height = 12},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 136, .y = 84, .width = 60,
     .height = 12},
};

// The table's order is not the order on the page: the B-frames row is listed second but stands
// lowest of the settings, at y 66. OnUpdate closes that box and the two checks after it for
// profiles 1 to 4. The two combo boxes marked CtlSort order their items themselves, so code should
// go by an item's text and not by its position. The plain 1263 is a combo box here, although the
// same number is named as a track bar for other pages.
constexpr ControlTemplate kXvidControls[] = {
    {.kind = K::Static, .text = "Profile", .x = 4, .y = 4, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageProfileList, .x = 40, .y = 2, .width = 120, .height = 120},
    {.kind = K::Static, .text = "B-frames", .x = 4, .y = 68, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = PageBFramesCombo, .x = 40, .y = 66, .width = 44, .height = 100, .style = CtlSort},
    {.kind = K::CheckBox, .id = PageXvidGmcCheck, .text = "_gmc", .x = 4, .y = 20, .width = 60, .height = 10},
    {.kind = K::CheckBox, .id = PageXvidQpelCheck, .text = "_qpel", .x = 68, .y = 20, .width = 60, .height = 10},
    {.kind = K::CheckBox, .id = PageXvidCartoonCheck, .text = "_cartoon", .x = 4, .y = 34, .width = 60, .height = 10},
    {.kind = K::CheckBox, .id = 1260, .text = "_hqmode", .x = 68, .y = 34, .width = 90, .height = 10},
    {.kind = K::Static, .text = "_memode", .x = 4, .y = 52, .width = 34, .height = 8},
    {.kind = K::DropList, .id = PageMotionSearchList, .x = 40, .y = 50, .width = 70, .height = 100},
    {.kind = K::Static, .text = "_merange", .x = 114, .y = 52, .width = 38, .height = 8},
    {.kind = K::ComboBox, .id = 1263, .x = 154, .y = 50, .width = 44, .height = 100, .style = CtlSort},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 140, .y = 84, .width = 60,
     .height = 12},
};

// Three labelled rows, 16 units apart. A label sits 2 units lower than its box, at y 4 against 2,
// so that its text lines up with the text inside the box. The page's own code fills just the GOP
// box. Its constructor passes no menu keys, so the advanced button opens the settings page at
// once.
constexpr ControlTemplate kVpxControls[] = {
    {.kind = K::Static, .text = "Quality", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::DropList, .id = PageQualityList, .x = 46, .y = 2, .width = 60, .height = 100},
    {.kind = K::Static, .text = "Profile", .x = 4, .y = 20, .width = 40, .height = 8},
    {.kind = K::DropList, .id = PageProfileList, .x = 46, .y = 18, .width = 60, .height = 100},
    {.kind = K::Static, .text = "GOP", .x = 4, .y = 36, .width = 40, .height = 8},
    {.kind = K::ComboBox, .id = PageVpxKeyintCombo, .x = 46, .y = 34, .width = 48, .height = 100},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 132, .y = 84, .width = 60,
     .height = 12},
};

// The GOP box and 1073 have the same numbers as the codec list and the extension box of the Video
// for Windows page. That does no harm as long as a lookup stays within one page, but code that
// serves several pages cannot go by the number alone. The range is shown twice, by the track bar
// and by the narrow edit 1091 beside it, while PageOptionsEdit is a real line of options, 150
// wide. The preset edit ends at x 156, just before the add button at 160.
constexpr ControlTemplate kFfmpegControls[] = {
    {.kind = K::CheckBox, .id = PageCheck1066, .text = "_preset", .x = 4, .y = 4, .width = 40, .height = 10},
    {.kind = K::Edit, .id = PagePresetControl, .x = 46, .y = 2, .width = 110, .height = 12},
    {.kind = K::PushButton, .id = PageFfmpegAddButton, .text = "_add", .x = 160, .y = 2, .width = 36, .height = 12},
    {.kind = K::Static, .text = "GOP", .x = 4, .y = 20, .width = 40, .height = 8},
    {.kind = K::ComboBox, .id = PageFfmpegGopCombo, .x = 46, .y = 18, .width = 48, .height = 100},
    {.kind = K::Static, .text = "B-frames", .x = 104, .y = 20, .width = 34, .height = 8},
    {.kind = K::ComboBox, .id = 1073, .x = 140, .y = 18, .width = 44, .height = 100},
    {.kind = K::Static, .text = "ME", .x = 4, .y = 36, .width = 40, .height = 8},
    {.kind = K::DropList, .id = PageMotionSearchList, .x = 46, .y = 34, .width = 80, .height = 100},
    {.kind = K::Static, .text = "Subq", .x = 130, .y = 36, .width = 20, .height = 8},
    {.kind = K::ComboBox, .id = PageSubqCombo, .x = 152, .y = 34, .width = 44, .height = 100},
    {.kind = K::Static, .text = "Range", .x = 4, .y = 52, .width = 40, .height = 8},
    {.kind = K::TrackBar, .id = PageMotionRangeTrack, .x = 46, .y = 50, .width = 80, .height = 12},
    {.kind = K::Edit, .id = 1091, .x = 130, .y = 50, .width = 28, .height = 12},
    {.kind = K::Static, .text = "Options", .x = 4, .y = 68, .width = 40, .height = 8},
    {.kind = K::Edit, .id = PageOptionsEdit, .x = 46, .y = 66, .width = 150, .height = 12},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 136, .y = 84, .width = 60,
     .height = 12},
};

// The codec list takes nearly the full width, 190 units, since an entry holds a description and
// the handler in brackets. It is marked CtlSort, so an entry's position says nothing about the
// lister's order, and the page finds its choice by text. The extension box is sorted too and may
// show its four items in another order than OnInit gives them. PageCheck1066 is tied to the
// "videoenc.vfw.dialog" switch here and has nothing to do with a preset file.
constexpr ControlTemplate kVfwControls[] = {
    {.kind = K::Static, .text = "_vfw_codecs", .x = 4, .y = 4, .width = 100, .height = 8},
    {.kind = K::DropList, .id = PageVfwCodecList, .x = 4, .y = 14, .width = 190, .height = 120, .style = CtlSort},
    {.kind = K::Static, .text = "_file_ext", .x = 4, .y = 34, .width = 50, .height = 8},
    {.kind = K::ComboBox, .id = PageVfwExtensionCombo, .x = 56, .y = 32, .width = 48, .height = 100,
     .style = CtlSort},
    {.kind = K::CheckBox, .id = PageCheck1066, .text = "_vfw_show_cfg", .x = 4, .y = 50, .width = 120, .height = 10},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 134, .y = 84, .width = 60,
     .height = 12},
};

// The three radio buttons form one group that starts at the CtlGroup mark, with the edits for the
// first two modes listed between them. They stand 14 units apart, and each edit lies one unit
// higher than its button. The right column ends at x 220, which is why this dialog is 222 wide and
// not 204 like the encoder pages. There is no advanced button, as the page class has no settings
// subtree to open. The checks 1101 and 1160 have no row in g_imageSeqBindings, unlike the boxes
// beside them.
constexpr ControlTemplate kImageSeqControls[] = {
    {.kind = K::RadioButton, .id = 1112, .text = "_frame_interval", .x = 4, .y = 4, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::Edit, .id = 1096, .x = 66, .y = 3, .width = 40, .height = 12},
    {.kind = K::RadioButton, .id = 1113, .text = "_time_interval", .x = 4, .y = 18, .width = 60, .height = 10},
    {.kind = K::Edit, .id = 1094, .x = 66, .y = 17, .width = 40, .height = 12},
    {.kind = K::RadioButton, .id = 1114, .text = "_auto_interval", .x = 4, .y = 32, .width = 60, .height = 10},
    {.kind = K::CheckBox, .id = 1101, .text = "_resolution", .x = 110, .y = 4, .width = 54, .height = 10},
    {.kind = K::ComboBox, .id = 1089, .x = 166, .y = 2, .width = 54, .height = 100},
    {.kind = K::CheckBox, .id = 1160, .text = "_max_number", .x = 110, .y = 18, .width = 54, .height = 10},
    {.kind = K::ComboBox, .id = 1299, .x = 166, .y = 16, .width = 54, .height = 100, .style = CtlSort},
    {.kind = K::Static, .text = "_format", .x = 110, .y = 34, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1062, .x = 166, .y = 32, .width = 54, .height = 100},
};

// A single line of options under its label, 192 units wide. The advanced button keeps the height
// it has on the other encoder pages, y 84, although the space above it is empty, so it does not
// jump up or down when the user changes the encoder.
constexpr ControlTemplate kMencoderControls[] = {
    {.kind = K::Static, .text = "_extraopts", .x = 4, .y = 4, .width = 100, .height = 8},
    {.kind = K::Edit, .id = PageOptionsEdit, .x = 4, .y = 14, .width = 192, .height = 12},
    {.kind = K::PushButton, .id = PageAdvancedButton, .text = "_advanced", .x = 136, .y = 84, .width = 60,
     .height = 12},
};

// Joins each dialog number with its size and its controls. The number must equal the one the
// page's constructor puts in templateId; a new page therefore needs a number, a control table and
// a row here. StyleChild marks the dialogs as parts of another window, not windows of their own.
// The encoder pages share one size, 204 by 100, to fit the same strip, and their tables keep the
// controls within it; the video tab and the image sequencer are wider.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogVideoOption, .style = StyleChild, .width = 214, .height = 108, .pointSize = 8, .caption = "_video",
     .controls = kVideoTabControls},
    {.id = DialogX264, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "x264",
     .controls = kX264Controls},
    {.id = DialogCuda, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "CUDA H.264",
     .controls = kCudaControls},
    {.id = DialogIntel, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8,
     .caption = "Intel Encoder", .controls = kIntelControls},
    {.id = DialogJm, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "JM Encoder",
     .controls = kJmControls},
    {.id = DialogXvid, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "XviD",
     .controls = kXvidControls},
    {.id = DialogVpx, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "VPX Encoder",
     .controls = kVpxControls},
    {.id = DialogFFmpegVideo, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "FFmpeg",
     .controls = kFfmpegControls},
    {.id = DialogVfw, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "VFW",
     .controls = kVfwControls},
    {.id = DialogImageSeq, .style = StyleChild, .width = 222, .height = 100, .pointSize = 8,
     .caption = "_Image Sequencer", .controls = kImageSeqControls},
    {.id = DialogMEncoder, .style = StyleChild, .width = 204, .height = 100, .pointSize = 8, .caption = "MEncoder",
     .controls = kMencoderControls},
};

}  // namespace

// The one way to reach these tables from other code, since they are in the unnamed namespace. They
// are constants that live as long as the program, so a pointer into them stays valid however long
// the module is kept.
void AddVideoResources(CResourceModule& module) { module.AddDialogs(kDialogs); }
