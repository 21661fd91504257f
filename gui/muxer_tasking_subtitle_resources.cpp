// The container page (108) and its multiplexer pages (303, 304), the tasking
// page (242) with its automation, tagging and plug-in pages (322, 214, 305),
// and the subtitle page (285).
#include "gui/dlg_muxer.h"
#include "gui/dlg_output.h"
#include "gui/dlg_subtitle.h"
#include "gui/resources.h"
#include "gui/tasking_sub_pages.h"

namespace {

using K = ControlKind;

// CtlGroup on MuxerAutoRadio opens the radio group and the two radios after it belong to it, so
// keep the three adjacent and in this order, or picking one may no longer clear the others. A drop
// list's height is not the room it takes in its row: MuxerFormatList at y 4 with height 150 would
// reach 154, past the rows below and the page's 105. MuxerHintCheck starts hidden and stays unseen
// until code shows it. The labels carry no id, so code cannot tell them apart by one. Fields left
// out of an entry keep the template's defaults, and those given must follow its declaration order.
constexpr ControlTemplate kMuxerControls[] = {
    {.kind = K::Static, .text = "_container", .x = 4, .y = 6, .width = 50, .height = 8},
    {.kind = K::DropList, .id = MuxerFormatList, .x = 56, .y = 4, .width = 80, .height = 150},
    {.kind = K::CheckBox, .id = MuxerHintCheck, .text = "&Hint", .x = 142, .y = 6, .width = 50, .height = 10,
     .style = CtlHidden},
    {.kind = K::Static, .text = "_multiplexer", .x = 4, .y = 24, .width = 60, .height = 8},
    {.kind = K::RadioButton, .id = MuxerAutoRadio, .text = "_auto_select", .x = 8, .y = 36, .width = 60,
     .height = 10, .style = CtlGroup},
    {.kind = K::RadioButton, .id = MuxerChosenRadio, .text = "_enabled", .x = 70, .y = 36, .width = 60,
     .height = 10},
    {.kind = K::RadioButton, .id = MuxerOffRadio, .text = "_disabled", .x = 132, .y = 36, .width = 60,
     .height = 10},
    {.kind = K::DropList, .id = MuxerList, .x = 8, .y = 52, .width = 128, .height = 150},
    {.kind = K::PushButton, .id = MuxerOptionsButton, .text = "_options", .x = 142, .y = 51, .width = 50,
     .height = 14},
    {.kind = K::CheckBox, .id = MuxerRemuxCheck, .text = "_remuxer", .x = 4, .y = 74, .width = 50, .height = 10},
    {.kind = K::DropList, .id = MuxerRemuxerList, .x = 56, .y = 72, .width = 80, .height = 150},
    {.kind = K::PushButton, .id = MuxerRemuxerOptionsButton, .text = "_options", .x = 142, .y = 71,
     .width = 50, .height = 14},
};

// The label sits above the edit instead of beside it, which gives the option line the full width.
// The button is aligned to the edit's right edge: 134 + 50 and 4 + 180 both give 184, so change
// the two together. The edit has no initial text here; whatever it shows is filled in by code.
constexpr ControlTemplate kOptionsLineControls[] = {
    {.kind = K::Static, .text = "_extraopts", .x = 4, .y = 6, .width = 180, .height = 8},
    {.kind = K::Edit, .id = OptionsLineEdit, .x = 4, .y = 18, .width = 180, .height = 12},
    {.kind = K::PushButton, .id = OptionsAdvancedButton, .text = "_advanced", .x = 134, .y = 36, .width = 50,
     .height = 14},
};

// OptionsAdvancedButton has the same id and the same rectangle as on the options line page, so
// code that looks the button up by id works on either one, and it does not move when one page
// replaces the other. Control ids therefore need to be unique within a page, not across pages.
constexpr ControlTemplate kMp4BoxControls[] = {
    {.kind = K::CheckBox, .id = MuxerIsmaCheck, .text = "_m4b_isma", .x = 4, .y = 6, .width = 120, .height = 10},
    {.kind = K::PushButton, .id = OptionsAdvancedButton, .text = "_advanced", .x = 134, .y = 36, .width = 50,
     .height = 14},
};

// The core boxes follow a formula: box n has id TaskingFirstCoreBox + n, x = 4 + 30 * (n % 8) and
// y = 68 + 12 * (n / 8). Box 13 thus sits at x 154, y 80. Subtracting the base from an id gives
// the number in its text, so the sixteen ids must stay consecutive and unused by other controls
// here. These boxes and TaskingAllCoresBox start disabled and need code to enable them. A third
// row would land at y 92, where TaskingAllCoresBox is; moving that down 12 would end it at 114,
// beyond the page's height of 105.
constexpr ControlTemplate kTaskingControls[] = {
    {.kind = K::CheckBox, .id = TaskingTestPhaseCheck, .text = "_do_test_phase", .x = 4, .y = 4, .width = 90,
     .height = 10},
    {.kind = K::CheckBox, .id = TaskingSpeedCheck, .text = "_control_speed", .x = 100, .y = 4, .width = 80,
     .height = 10},
    {.kind = K::TrackBar, .id = TaskingSpeedTrackBar, .x = 182, .y = 2, .width = 60, .height = 14},
    {.kind = K::Static, .text = "_working_folder", .x = 4, .y = 20, .width = 50, .height = 8},
    {.kind = K::Edit, .id = TaskingTempFolderEdit, .x = 56, .y = 18, .width = 130, .height = 12},
    {.kind = K::PushButton, .id = TaskingBrowseButton, .text = "_browse", .x = 188, .y = 18, .width = 26,
     .height = 12},
    {.kind = K::PushButton, .id = TaskingDefaultButton, .text = "_default", .x = 216, .y = 18, .width = 26,
     .height = 12},
    {.kind = K::Static, .text = "_on_existing", .x = 4, .y = 36, .width = 50, .height = 8},
    {.kind = K::DropList, .id = TaskingOverwriteList, .x = 56, .y = 34, .width = 66, .height = 100},
    {.kind = K::Static, .text = "_parallel", .x = 126, .y = 36, .width = 44, .height = 8},
    {.kind = K::DropList, .id = TaskingParallelList, .x = 172, .y = 34, .width = 70, .height = 100},
    {.kind = K::Static, .text = "_priority", .x = 4, .y = 52, .width = 50, .height = 8},
    {.kind = K::DropList, .id = TaskingPriorityList, .x = 56, .y = 50, .width = 66, .height = 100},
    {.kind = K::Static, .text = "_cores_to_use", .x = 126, .y = 52, .width = 44, .height = 8},
    {.kind = K::DropList, .id = TaskingCoreKindList, .x = 172, .y = 50, .width = 70, .height = 100},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 0, .text = "0", .x = 4, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 1, .text = "1", .x = 34, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 2, .text = "2", .x = 64, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 3, .text = "3", .x = 94, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 4, .text = "4", .x = 124, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 5, .text = "5", .x = 154, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 6, .text = "6", .x = 184, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 7, .text = "7", .x = 214, .y = 68, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 8, .text = "8", .x = 4, .y = 80, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 9, .text = "9", .x = 34, .y = 80, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 10, .text = "10", .x = 64, .y = 80, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 11, .text = "11", .x = 94, .y = 80, .width = 28, .height = 10,
     .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 12, .text = "12", .x = 124, .y = 80, .width = 28,
     .height = 10, .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 13, .text = "13", .x = 154, .y = 80, .width = 28,
     .height = 10, .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 14, .text = "14", .x = 184, .y = 80, .width = 28,
     .height = 10, .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingFirstCoreBox + 15, .text = "15", .x = 214, .y = 80, .width = 28,
     .height = 10, .style = CtlDisabled},
    {.kind = K::CheckBox, .id = TaskingAllCoresBox, .text = "_all_cores", .x = 4, .y = 92, .width = 60,
     .height = 10, .style = CtlDisabled},
};

// In the first two rows a check box stands in for the label of the combo beside it: it ends at 64
// and the combo starts at 66. The combos accept typed text, while the two drop lists below only
// offer their entries. Those lists and the folder edit share the single "_relocation" label.
// CtlToggle is what sets AutomationAutoTaskButton apart from a plain push button such as
// AutomationFolderButton. The right-hand controls end at 196, leaving 4 units of the page's 200.
constexpr ControlTemplate kAutomationControls[] = {
    {.kind = K::CheckBox, .id = AutomationFormatCheck, .text = "_format_name", .x = 4, .y = 4, .width = 60,
     .height = 10},
    {.kind = K::ComboBox, .id = AutomationTemplateCombo, .x = 66, .y = 2, .width = 130, .height = 120},
    {.kind = K::CheckBox, .id = AutomationPresetCheck, .text = "_load_custom_preset", .x = 4, .y = 18, .width = 60,
     .height = 10},
    {.kind = K::ComboBox, .id = AutomationPresetCombo, .x = 66, .y = 16, .width = 130, .height = 60},
    {.kind = K::CheckBox, .id = AutomationKeepDirCheck, .text = "_keep_dir", .x = 4, .y = 32, .width = 60,
     .height = 10},
    {.kind = K::CheckBox, .id = AutomationReportCheck, .text = "_gen_report_file", .x = 66, .y = 32, .width = 70,
     .height = 10},
    {.kind = K::PushButton, .id = AutomationAutoTaskButton, .text = "_auto_task", .x = 140, .y = 30, .width = 56,
     .height = 13, .style = CtlToggle},
    {.kind = K::Static, .text = "_relocation", .x = 4, .y = 50, .width = 60, .height = 8},
    {.kind = K::DropList, .id = AutomationCategoryList, .x = 4, .y = 60, .width = 70, .height = 60},
    {.kind = K::DropList, .id = AutomationActionList, .x = 78, .y = 60, .width = 50, .height = 60},
    {.kind = K::Edit, .id = AutomationFolderEdit, .x = 4, .y = 76, .width = 176, .height = 12},
    {.kind = K::PushButton, .id = AutomationFolderButton, .text = "...", .x = 182, .y = 76, .width = 14,
     .height = 12},
};

// A single control still needs an array, because the dialog entry below takes its controls as a
// list. A further check box of height 10 would fit under this one, which ends at 16 on a page 30
// high.
constexpr ControlTemplate kTaggingControls[] = {
    {.kind = K::CheckBox, .id = TaggingTransferCheck, .text = "_transfer_tags", .x = 4, .y = 6, .width = 150,
     .height = 10},
};

// The tree fills the left side from the page's corner without a margin, and the other controls
// form a column at x 146. The buttons step by 16, so the last one ends at 88 + 14 = 102, just
// inside the page's 104; another button below needs a taller page. Only the check box starts
// disabled, so code has to enable it before it can be used.
constexpr ControlTemplate kPluginControls[] = {
    {.kind = K::Tree, .id = PluginTree, .x = 0, .y = 0, .width = 140, .height = 100},
    {.kind = K::CheckBox, .id = PluginEnabledCheck, .text = "_enabled", .x = 146, .y = 40, .width = 50,
     .height = 10, .style = CtlDisabled},
    {.kind = K::PushButton, .id = PluginAddButton, .text = "_add", .x = 146, .y = 56, .width = 50, .height = 14},
    {.kind = K::PushButton, .id = PluginRescanButton, .text = "_rescan", .x = 146, .y = 72, .width = 50,
     .height = 14},
    {.kind = K::PushButton, .id = PluginConfigureButton, .text = "_configure", .x = 146, .y = 88, .width = 50,
     .height = 14},
};

constexpr ControlTemplate kSubtitleControls[] = {
    {.kind = K::Static, .text = "_renderer", .x = 4, .y = 4, .width = 36, .height = 8},
    {.kind = K::DropList, .id = SubtitleModeList, .x = 42, .y = 2, .width = 60, .height = 80},
    {.kind = K::Static, .text = "ID", .x = 106, .y = 4, .width = 10, .height = 8},
    {.kind = K::Edit, .id = SubtitleStreamEdit, .x = 118, .y = 2, .width = 18, .height = 12},
    {.kind = K::Static, .text = "_lang", .x = 140, .y = 4, .width = 22, .height = 8},
    {.kind = K::ComboBox, .id = SubtitleLanguageCombo, .x = 164, .y = 2, .width = 40, .height = 120},
    {.kind = K::Static, .text = "_encoding", .x = 4, .y = 20, .width = 36, .height = 8},
    {.kind = K::DropList, .id = SubtitleEncodingList, .x = 42, .y = 18, .width = 60, .height = 80},
    {.kind = K::Static, .text = "_font", .x = 106, .y = 20, .width = 20, .height = 8},
    {.kind = K::DropList, .id = SubtitleFontCombo, .x = 128, .y = 18, .width = 76, .height = 150, .style = CtlSort},
    {.kind = K::Static, .text = "_scale", .x = 4, .y = 36, .width = 36, .height = 8},
    {.kind = K::TrackBar, .id = SubtitleScaleTrackBar, .x = 42, .y = 34, .width = 60, .height = 12},
    {.kind = K::Static, .text = "_position", .x = 106, .y = 36, .width = 36, .height = 8},
    {.kind = K::TrackBar, .id = SubtitlePositionTrackBar, .x = 144, .y = 34, .width = 60, .height = 12},
    {.kind = K::Static, .text = "_outline", .x = 4, .y = 52, .width = 36, .height = 8},
    {.kind = K::TrackBar, .id = SubtitleOutlineTrackBar, .x = 42, .y = 50, .width = 60, .height = 12},
    {.kind = K::Static, .text = "_blur", .x = 106, .y = 52, .width = 36, .height = 8},
    {.kind = K::TrackBar, .id = SubtitleBlurTrackBar, .x = 144, .y = 50, .width = 60, .height = 12},
    {.kind = K::Static, .text = "_sub_file", .x = 4, .y = 70, .width = 36, .height = 8},
    {.kind = K::Edit, .id = SubtitleFileEdit, .x = 42, .y = 68, .width = 130, .height = 12},
    {.kind = K::PushButton, .id = SubtitleFileButton, .text = "...", .x = 174, .y = 68, .width = 14, .height = 12},
    {.kind = K::CheckBox, .id = SubtitleGlobalCheck, .text = "_global", .x = 42, .y = 84, .width = 50, .height = 10},
    {.kind = K::PushButton, .id = SubtitleAdvancedButton, .text = "_advanced", .x = 150, .y = 83, .width = 54,
     .height = 14},
};

// StyleChild makes each of these a page inside another window, not a window of its own. Width and
// height must be kept in step with the arrays above by hand, since nothing here derives them: on
// the subtitle page the right column ends at 204 of 207 and the lowest button at 97 of 100, so a
// control moved further out can be cut off.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogMuxer, .style = StyleChild, .width = 222, .height = 105, .pointSize = 8, .caption = "_container",
     .controls = kMuxerControls},
    {.id = DialogOptionsLine, .style = StyleChild, .width = 189, .height = 60, .pointSize = 8,
     .caption = "_extraopts", .controls = kOptionsLineControls},
    {.id = DialogMp4BoxOptions, .style = StyleChild, .width = 189, .height = 60, .pointSize = 8,
     .caption = "MP4Box", .controls = kMp4BoxControls},
    {.id = DialogTasking, .style = StyleChild, .width = 246, .height = 105, .pointSize = 8, .caption = "_tasking",
     .controls = kTaskingControls},
    {.id = DialogAutomation, .style = StyleChild, .width = 200, .height = 92, .pointSize = 8,
     .caption = "_automation", .controls = kAutomationControls},
    {.id = DialogTagging, .style = StyleChild, .width = 160, .height = 30, .pointSize = 8, .caption = "_text",
     .controls = kTaggingControls},
    {.id = DialogPlugins, .style = StyleChild, .width = 200, .height = 104, .pointSize = 8, .caption = "_plugins",
     .controls = kPluginControls},
    {.id = DialogSubtitle, .style = StyleChild, .width = 207, .height = 100, .pointSize = 8,
     .caption = "_subtitle", .controls = kSubtitleControls},
};

}  // namespace

// The tables are local to this file, so the module learns of these pages only through this call,
// which must come before one is created from it. A new page needs its control array and a row in
// kDialogs; this function stays as it is. The tables last as long as the program, so references to
// them remain valid.
void AddMuxerTaskingSubtitleResources(CResourceModule& module) { module.AddDialogs(kDialogs); }
