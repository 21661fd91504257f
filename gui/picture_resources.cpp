// The picture page (dialog 209) and its five sub-pages.
#include "gui/resource_ids.h"
#include "gui/resources.h"

namespace {

using K = ControlKind;

// Columns start at x 4, 66, 140 and 184, and the right edge is 220 (184 + 36 or 140 + 80), just
// inside the dialog's width of 222. A list's height of 100 cannot be that of its closed field:
// from y 2 it would reach 102, across the rows below, so it has to leave room for the opened list.
// The frame rate box has CtlThreeState, so code that reads it must expect a third state besides on
// and off.
constexpr ControlTemplate kPictureControls[] = {
    {.kind = K::CheckBox, .id = PictureScaleCheck, .text = "_resolution", .x = 4, .y = 4, .width = 60, .height = 10},
    {.kind = K::ComboBox, .id = PictureSizeCombo, .x = 66, .y = 2, .width = 70, .height = 100},
    {.kind = K::CheckBox, .id = PictureGlobalCheck, .text = "_global", .x = 140, .y = 4, .width = 40, .height = 10},
    {.kind = K::PushButton, .id = PictureScalePageButton, .text = "_resize", .x = 184, .y = 2, .width = 36, .height = 12},
    {.kind = K::CheckBox, .id = PictureFrameRateCheck, .text = "_frame_rate", .x = 4, .y = 20, .width = 60,
     .height = 10, .style = CtlThreeState},
    {.kind = K::ComboBox, .id = PictureFrameRateCombo, .x = 66, .y = 18, .width = 70, .height = 100},
    {.kind = K::CheckBox, .id = PictureDecreaseOnlyCheck, .text = "_decrease_only", .x = 140, .y = 20, .width = 42,
     .height = 10},
    {.kind = K::PushButton, .id = PictureFrameRatePageButton, .text = "_framerate", .x = 184, .y = 18, .width = 36,
     .height = 12},
    {.kind = K::PushButton, .id = PictureCspButton, .text = "_csp", .x = 4, .y = 34, .width = 60, .height = 12},
    {.kind = K::DropList, .id = PictureCspList, .x = 66, .y = 34, .width = 70, .height = 100},
    {.kind = K::PushButton, .id = PictureAspectButton, .text = "_aspect_ratio", .x = 4, .y = 50, .width = 60,
     .height = 12},
    {.kind = K::DropList, .id = PictureAspectModeList, .x = 66, .y = 50,
     .width = 70, .height = 100},
    {.kind = K::ComboBox, .id = PictureAspectCombo, .x = 140, .y = 50, .width = 80, .height = 100},
    {.kind = K::PushButton, .id = PictureCropPageButton, .text = "_crop", .x = 4, .y = 66, .width = 60, .height = 12},
    {.kind = K::ComboBox, .id = PictureCropCombo, .x = 66, .y = 66, .width = 70, .height = 100},
    {.kind = K::PushButton, .id = PictureCropperButton, .text = "_cropper", .x = 140, .y = 66, .width = 40,
     .height = 12},
    {.kind = K::PushButton, .id = PictureClipButton, .text = "_effects", .x = 184, .y = 66, .width = 36, .height = 12},
    {.kind = K::Static, .text = "_filter", .x = 4, .y = 84, .width = 60, .height = 8},
    {.kind = K::DropList, .id = PictureFilterStageList, .x = 66, .y = 82, .width = 70, .height = 100},
};

// CtlGroup on the first radio button starts the group that the next two join, so the three must
// stay together in this order for one choice to clear the others. Their ids (1236, 1164, 1293) are
// neither consecutive nor ascending, so code cannot treat them as a range or work out the choice
// by subtracting ids.
constexpr ControlTemplate kEffectsControls[] = {
    {.kind = K::Static, .text = "_auto_level", .x = 4, .y = 4, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1238, .x = 56, .y = 2, .width = 60, .height = 100},
    {.kind = K::CheckBox, .id = 1240, .text = "_horizontal", .x = 120, .y = 4, .width = 50, .height = 10},
    {.kind = K::CheckBox, .id = 1067, .text = "_vertical", .x = 120, .y = 16, .width = 50, .height = 10},
    {.kind = K::RadioButton, .id = 1236, .text = "_disabled", .x = 4, .y = 30, .width = 40, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = 1164, .text = "_enabled", .x = 46, .y = 30, .width = 40, .height = 10},
    {.kind = K::RadioButton, .id = 1293, .text = "_auto", .x = 88, .y = 30, .width = 30, .height = 10},
    {.kind = K::Static, .text = "_algorithm", .x = 4, .y = 44, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1130, .x = 56, .y = 42, .width = 60, .height = 100},
    {.kind = K::Static, .text = "_denoiser", .x = 4, .y = 58, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1239, .x = 56, .y = 56, .width = 60, .height = 100},
    {.kind = K::Static, .text = "_field_order", .x = 4, .y = 72, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1131, .x = 56, .y = 70, .width = 60, .height = 100},
};

// Ids are unique only within one dialog. 1067 is the shrink box here but the vertical box among
// the effects, and 1131 is the algorithm list here but the field order list there. A control
// therefore has to be looked up through its own page's window, and a new id needs checking only
// against the table it joins. The label at y 46 heads both check boxes to its right.
constexpr ControlTemplate kScaleControls[] = {
    {.kind = K::CheckBox, .id = 1067, .text = "_shrink_only", .x = 4, .y = 4, .width = 70, .height = 10},
    {.kind = K::CheckBox, .id = 1068, .text = "_interlaced", .x = 4, .y = 16, .width = 70, .height = 10},
    {.kind = K::Static, .text = "_algorithm", .x = 4, .y = 30, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1131, .x = 56, .y = 28, .width = 70, .height = 100},
    {.kind = K::Static, .text = "_auto_adjust", .x = 4, .y = 46, .width = 50, .height = 8},
    {.kind = K::CheckBox, .id = 1069, .text = "_width", .x = 56, .y = 46, .width = 40, .height = 10},
    {.kind = K::CheckBox, .id = 1070, .text = "_height", .x = 98, .y = 46, .width = 40, .height = 10},
};

// The three radio buttons form one group although edits stand between them, because none of the
// controls in between carries CtlGroup; adding that style to one would split the choice. Each edit
// sits one unit above its button's y (17 beside 18, 31 beside 32), and the third button has no
// edit. The list with id 1299 has CtlSort, so the position of an entry need not be the order in
// which it was added.
constexpr ControlTemplate kScreenshotControls[] = {
    {.kind = K::CheckBox, .id = 1066, .text = "_enabled", .x = 4, .y = 4, .width = 60, .height = 10},
    {.kind = K::RadioButton, .id = 1112, .text = "_frame_interval", .x = 4, .y = 18, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::Edit, .id = 1096, .x = 66, .y = 17, .width = 40, .height = 12},
    {.kind = K::RadioButton, .id = 1113, .text = "_time_interval", .x = 4, .y = 32, .width = 60, .height = 10},
    {.kind = K::Edit, .id = 1094, .x = 66, .y = 31, .width = 40, .height = 12},
    {.kind = K::RadioButton, .id = 1114, .text = "_auto_interval", .x = 4, .y = 46, .width = 60, .height = 10},
    {.kind = K::CheckBox, .id = 1101, .text = "_resolution", .x = 110, .y = 4, .width = 50, .height = 10},
    {.kind = K::ComboBox, .id = 1089, .x = 162, .y = 2, .width = 56, .height = 100},
    {.kind = K::CheckBox, .id = 1160, .text = "_max_number", .x = 110, .y = 18, .width = 50, .height = 10},
    {.kind = K::ComboBox, .id = 1299, .x = 162, .y = 16, .width = 56, .height = 100, .style = CtlSort},
    {.kind = K::Static, .text = "_format", .x = 110, .y = 34, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1062, .x = 162, .y = 32, .width = 56, .height = 100},
};

// The last row is one unit of three controls: the check box ends at x 54, the edit runs from 56 to
// 176 and the button from 180 to 196, within the dialog's width of 200. Widening one means moving
// those to its right. Ids 1066 and 1160 also occur on the screenshot page, with other meanings.
constexpr ControlTemplate kStackControls[] = {
    {.kind = K::DropList, .id = 1132, .x = 4, .y = 2, .width = 90, .height = 100},
    {.kind = K::CheckBox, .id = 1066, .text = "_expand_video", .x = 100, .y = 4, .width = 70, .height = 10},
    {.kind = K::Static, .text = "_position", .x = 4, .y = 20, .width = 40, .height = 8},
    {.kind = K::Edit, .id = 1084, .x = 46, .y = 18, .width = 40, .height = 12},
    {.kind = K::Static, .text = "_ratio", .x = 90, .y = 20, .width = 30, .height = 8},
    {.kind = K::Edit, .id = 1301, .x = 122, .y = 18, .width = 40, .height = 12},
    {.kind = K::Static, .text = "_offset", .x = 4, .y = 36, .width = 40, .height = 8},
    {.kind = K::Edit, .id = 1302, .x = 46, .y = 34, .width = 40, .height = 12},
    {.kind = K::CheckBox, .id = 1160, .text = "_stack_file", .x = 4, .y = 52, .width = 50, .height = 10},
    {.kind = K::Edit, .id = 1090, .x = 56, .y = 50, .width = 120, .height = 12},
    {.kind = K::PushButton, .id = 1078, .text = "...", .x = 180, .y = 50, .width = 16, .height = 12},
};

// Unlike the drop-down lists, the list box really takes up its height: it runs from y 50 to 100,
// close to the dialog's 102, so nothing fits below it. The three buttons beside it start 14 units
// apart at 50, 64 and 78. Id 1132 is an edit here but a drop-down list in the stack table, so code
// shared between the two pages must not assume its kind.
constexpr ControlTemplate kDelogoControls[] = {
    {.kind = K::CheckBox, .id = 1265, .text = "_enabled", .x = 4, .y = 4, .width = 50, .height = 10},
    {.kind = K::Static, .text = "X:Y:W:H", .x = 4, .y = 20, .width = 36, .height = 8},
    {.kind = K::Edit, .id = 1084, .x = 42, .y = 18, .width = 70, .height = 12},
    {.kind = K::Static, .text = "_width", .x = 116, .y = 20, .width = 30, .height = 8},
    {.kind = K::ComboBox, .id = 1115, .x = 148, .y = 18, .width = 40, .height = 100},
    {.kind = K::Static, .text = "_range", .x = 4, .y = 36, .width = 36, .height = 8},
    {.kind = K::Edit, .id = 1132, .x = 42, .y = 34, .width = 40, .height = 12},
    {.kind = K::Static, .text = "~", .x = 84, .y = 36, .width = 6, .height = 8},
    {.kind = K::Edit, .id = 1225, .x = 92, .y = 34, .width = 40, .height = 12},
    {.kind = K::ListBox, .id = 1001, .x = 4, .y = 50, .width = 150, .height = 50},
    {.kind = K::PushButton, .id = 1065, .text = "_add", .x = 158, .y = 50, .width = 40, .height = 12},
    {.kind = K::PushButton, .id = 1024, .text = "_remove", .x = 158, .y = 64, .width = 40, .height = 12},
    {.kind = K::PushButton, .id = 1028, .text = "_clear", .x = 158, .y = 78, .width = 40, .height = 12},
};

// The last two statics have ids but no text, so they show nothing until code finds them by id.
// They end at x 390 and y 172, inside the 400 by 300 window. CtlDefault makes the IdOk button the
// one that Enter presses. Edit 1154 is read-only: the program can set its text but the user cannot
// type there. The ids 3 and 4 are plain button ids of this window and must not be reused in it.
constexpr ControlTemplate kCropperControls[] = {
    {.kind = K::Static, .text = "_mode", .x = 8, .y = 8, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1197, .x = 60, .y = 6, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_coordinate", .x = 8, .y = 24, .width = 50, .height = 8},
    {.kind = K::Edit, .id = 1117, .x = 60, .y = 22, .width = 80, .height = 12},
    {.kind = K::Static, .text = "_dividable", .x = 8, .y = 40, .width = 50, .height = 8},
    {.kind = K::ComboBox, .id = 1072, .x = 60, .y = 38, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_display_scale", .x = 8, .y = 56, .width = 50, .height = 8},
    {.kind = K::DropList, .id = 1073, .x = 60, .y = 54, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_aspect_ratio", .x = 150, .y = 8, .width = 50, .height = 8},
    {.kind = K::Edit, .id = 1153, .x = 202, .y = 6, .width = 60, .height = 12},
    {.kind = K::Static, .text = "_pixel_num", .x = 150, .y = 24, .width = 50, .height = 8},
    {.kind = K::Edit, .id = 1154, .x = 202, .y = 22, .width = 60, .height = 12, .style = CtlReadOnly},
    {.kind = K::PushButton, .id = IdOk, .text = "_done", .x = 150, .y = 40, .width = 50, .height = 14,
     .style = CtlDefault},
    {.kind = K::PushButton, .id = 3, .text = "_play_pause", .x = 204, .y = 40, .width = 58, .height = 14},
    {.kind = K::PushButton, .id = 1196, .text = "_backward", .x = 150, .y = 56, .width = 50, .height = 14},
    {.kind = K::PushButton, .id = 4, .text = "_forward", .x = 204, .y = 56, .width = 58, .height = 14},
    {.kind = K::Static, .id = 1199, .x = 270, .y = 6, .width = 120, .height = 60},
    {.kind = K::Static, .id = 1198, .x = 3, .y = 72, .width = 300, .height = 100},
};

// Each entry ties a dialog id to its size, style and control table; a control table that no entry
// names would never reach the module. The cropper is the one popup with its own caption bar and
// system menu, while the rest are child windows to be placed inside a parent. It also sets no
// point size, so it takes the template's default instead of 8. When controls are moved or added,
// the width and height here must still enclose them.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogCropper, .style = StylePopup | StyleCaption | StyleSysMenu, .width = 400, .height = 300,
     .caption = "Easy Cropper", .controls = kCropperControls},
    {.id = DialogPicture, .style = StyleChild, .width = 222, .height = 105, .pointSize = 8, .caption = "_picture",
     .controls = kPictureControls},
    {.id = DialogEffects, .style = StyleChild, .width = 189, .height = 102, .pointSize = 8, .caption = "_effects",
     .controls = kEffectsControls},
    {.id = DialogScale, .style = StyleChild, .width = 189, .height = 102, .pointSize = 8, .caption = "_scale",
     .controls = kScaleControls},
    {.id = DialogScreenshot, .style = StyleChild, .width = 222, .height = 102, .pointSize = 8,
     .caption = "_thumbnails", .controls = kScreenshotControls},
    {.id = DialogStack, .style = StyleChild, .width = 200, .height = 102, .pointSize = 8, .caption = "_stack",
     .controls = kStackControls},
    {.id = DialogDelogo, .style = StyleChild, .width = 200, .height = 102, .pointSize = 8, .caption = "_delogo",
     .controls = kDelogoControls},
};

}  // namespace

// The tables are constants with static storage, so they stay valid for the whole run, whatever the
// module keeps of them. A new dialog needs only an entry in kDialogs, not another call here.
void AddPictureResources(CResourceModule& module) { module.AddDialogs(kDialogs); }
