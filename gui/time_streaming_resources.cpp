// The time page (228), the streaming page (297), the AviSynth page (308), the
// demultiplexing page (309) and the one-line text prompt (250).
#include "gui/dlg_avisynth.h"
#include "gui/dlg_demuxer.h"
#include "gui/dlg_remote.h"
#include "gui/dlg_time.h"
#include "gui/dlg_url.h"
#include "gui/resources.h"

namespace {

using K = ControlKind;

// The start and end rows use the same x columns 16 units apart, so a field moved in one has to
// move in the other. The right edge is 186 (132 + 54 for the button, 86 + 100 for the track bar),
// which leaves the left margin of 4 in a page 190 wide. The split list ends at 70 + 60 = 130,
// below the page's 89, because its height takes in the opened list, as in Windows dialog
// templates. The unit label has an id but no text and stays blank until code fills it.
constexpr ControlTemplate kTimeControls[] = {
    {.kind = K::Static, .text = "_start_pos", .x = 4, .y = 6, .width = 42, .height = 8},
    {.kind = K::Edit, .id = TimeStartHoursEdit, .x = 48, .y = 4, .width = 16, .height = 12},
    {.kind = K::Static, .text = ":", .x = 65, .y = 6, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeStartMinutesEdit, .x = 69, .y = 4, .width = 14, .height = 12},
    {.kind = K::Static, .text = ":", .x = 84, .y = 6, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeStartSecondsEdit, .x = 88, .y = 4, .width = 14, .height = 12},
    {.kind = K::Static, .text = ".", .x = 103, .y = 6, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeStartMillisecondsEdit, .x = 107, .y = 4, .width = 18, .height = 12},
    {.kind = K::PushButton, .id = TimeSelectButton, .text = "_select", .x = 132, .y = 3, .width = 54, .height = 14},
    {.kind = K::Static, .text = "_end_pos", .x = 4, .y = 22, .width = 42, .height = 8},
    {.kind = K::Edit, .id = TimeEndHoursEdit, .x = 48, .y = 20, .width = 16, .height = 12},
    {.kind = K::Static, .text = ":", .x = 65, .y = 22, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeEndMinutesEdit, .x = 69, .y = 20, .width = 14, .height = 12},
    {.kind = K::Static, .text = ":", .x = 84, .y = 22, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeEndSecondsEdit, .x = 88, .y = 20, .width = 14, .height = 12},
    {.kind = K::Static, .text = ".", .x = 103, .y = 22, .width = 3, .height = 8},
    {.kind = K::Edit, .id = TimeEndMillisecondsEdit, .x = 107, .y = 20, .width = 18, .height = 12},
    {.kind = K::Static, .text = "_time_format", .x = 48, .y = 35, .width = 138, .height = 8},
    {.kind = K::Static, .text = "_audio_delay", .x = 4, .y = 52, .width = 42, .height = 8},
    {.kind = K::Edit, .id = TimeDelayEdit, .x = 48, .y = 50, .width = 34, .height = 12},
    {.kind = K::TrackBar, .id = TimeDelayTrackBar, .x = 86, .y = 49, .width = 100, .height = 14},
    {.kind = K::Static, .text = "_split", .x = 4, .y = 72, .width = 42, .height = 8},
    {.kind = K::DropList, .id = TimeSplitModeList, .x = 48, .y = 70, .width = 52, .height = 60},
    {.kind = K::Edit, .id = TimeSplitValueEdit, .x = 104, .y = 70, .width = 44, .height = 12},
    {.kind = K::Static, .id = TimeSplitUnitLabel, .x = 152, .y = 72, .width = 34, .height = 8},
};

// Rows are 15 units apart, and each label sits 2 units below the top of its field so that the
// texts line up. The web port is an edit control with CtlReadOnly: it shows a value the user
// cannot type over here. The three buttons fill the width with gaps of 4 (4 to 60, 64 to 124, 128
// to 179) and end at 78 + 14 = 92 in a page 93 high, so another row needs a taller page in
// kDialogs.
constexpr ControlTemplate kRemoteControls[] = {
    {.kind = K::Static, .text = "_ext_ip", .x = 4, .y = 6, .width = 60, .height = 8},
    {.kind = K::Edit, .id = RemoteAddressEdit, .x = 66, .y = 4, .width = 72, .height = 12},
    {.kind = K::Static, .text = ":", .x = 140, .y = 6, .width = 3, .height = 8},
    {.kind = K::Edit, .id = RemoteWebPortText, .x = 145, .y = 4, .width = 34, .height = 12, .style = CtlReadOnly},
    {.kind = K::Static, .text = "_listen_addr", .x = 4, .y = 21, .width = 60, .height = 8},
    {.kind = K::DropList, .id = RemoteListenList, .x = 66, .y = 19, .width = 113, .height = 60},
    {.kind = K::Static, .text = "_protocol", .x = 4, .y = 36, .width = 60, .height = 8},
    {.kind = K::DropList, .id = RemoteProtocolList, .x = 66, .y = 34, .width = 50, .height = 40},
    {.kind = K::Static, .text = "_dest_ip", .x = 4, .y = 51, .width = 60, .height = 8},
    {.kind = K::Edit, .id = RemoteDestinationEdit, .x = 66, .y = 49, .width = 72, .height = 12},
    {.kind = K::Static, .text = "_audio_port", .x = 4, .y = 66, .width = 40, .height = 8},
    {.kind = K::Edit, .id = RemoteAudioPortEdit, .x = 46, .y = 64, .width = 36, .height = 12},
    {.kind = K::Static, .text = "_video_port", .x = 90, .y = 66, .width = 40, .height = 8},
    {.kind = K::Edit, .id = RemoteVideoPortEdit, .x = 132, .y = 64, .width = 36, .height = 12},
    {.kind = K::PushButton, .id = RemoteShowUrlButton, .text = "_show_url", .x = 4, .y = 78, .width = 56,
     .height = 14},
    {.kind = K::PushButton, .id = RemoteOpenPlaylistButton, .text = "_open_playlist", .x = 64, .y = 78, .width = 60,
     .height = 14},
    {.kind = K::PushButton, .id = RemoteAdvancedButton, .text = "_advanced", .x = 128, .y = 78, .width = 51,
     .height = 14},
};

// CtlSort asks for sorted entries, so a position in the source list need not match the order in
// which entries were added; look entries up by what they hold. The browse button starts 1 unit
// above the template field and is 2 units taller, which centres it on the field.
constexpr ControlTemplate kAviSynthControls[] = {
    {.kind = K::Static, .text = "_avs_use_template", .x = 4, .y = 6, .width = 60, .height = 8},
    {.kind = K::Edit, .id = AviSynthTemplateEdit, .x = 66, .y = 4, .width = 88, .height = 12},
    {.kind = K::PushButton, .id = AviSynthTemplateButton, .text = "...", .x = 156, .y = 3, .width = 22,
     .height = 14},
    {.kind = K::Static, .text = "_avs_source", .x = 4, .y = 22, .width = 60, .height = 8},
    {.kind = K::DropList, .id = AviSynthSourceList, .x = 66, .y = 20, .width = 112, .height = 60, .style = CtlSort},
    {.kind = K::CheckBox, .id = AviSynthKeepScriptCheck, .text = "_avs_keep_script", .x = 4, .y = 40, .width = 100,
     .height = 10},
    {.kind = K::Static, .text = "FourCC", .x = 110, .y = 40, .width = 26, .height = 8},
    {.kind = K::Edit, .id = AviSynthFourccEdit, .x = 138, .y = 38, .width = 40, .height = 12},
};

// The first check box has a row to itself, while the audio and video boxes share the next one (4
// to 84 and 90 to 170). The two extension fields have separate ids, so each stream's extension is
// read and written on its own.
constexpr ControlTemplate kDemuxerControls[] = {
    {.kind = K::CheckBox, .id = DemuxerEnabledCheck, .text = "_demux_for_source", .x = 4, .y = 4, .width = 170,
     .height = 10},
    {.kind = K::CheckBox, .id = DemuxerAudioCheck, .text = "_demux_audio", .x = 4, .y = 20, .width = 80, .height = 10},
    {.kind = K::CheckBox, .id = DemuxerVideoCheck, .text = "_demux_video", .x = 90, .y = 20, .width = 80,
     .height = 10},
    {.kind = K::PushButton, .id = DemuxerButton, .text = "_demuxer", .x = 4, .y = 35, .width = 50, .height = 14},
    {.kind = K::DropList, .id = DemuxerList, .x = 58, .y = 36, .width = 117, .height = 60},
    {.kind = K::Static, .text = "_audio_file_ext", .x = 4, .y = 56, .width = 70, .height = 8},
    {.kind = K::Edit, .id = DemuxerAudioExtEdit, .x = 76, .y = 54, .width = 40, .height = 12},
    {.kind = K::Static, .text = "_video_file_ext", .x = 4, .y = 72, .width = 70, .height = 8},
    {.kind = K::Edit, .id = DemuxerVideoExtEdit, .x = 76, .y = 70, .width = 40, .height = 12},
};

// The label has no text of its own, so the prompt must be set when the dialog is used. CtlNoPrefix
// keeps an '&' in that prompt visible instead of making it a mnemonic, and the height of 18 gives
// room for two lines where other labels have 8. The button is centred: (244 - 50) / 2 = 97.
constexpr ControlTemplate kUrlControls[] = {
    {.kind = K::Static, .id = UrlLabel, .x = 7, .y = 4, .width = 230, .height = 18, .style = CtlNoPrefix},
    {.kind = K::Edit, .id = UrlEdit, .x = 7, .y = 24, .width = 230, .height = 12},
    {.kind = K::PushButton, .id = IdOk, .text = "_ok", .x = 97, .y = 42, .width = 50, .height = 14,
     .style = CtlDefault},
};

// The control arrays have to be defined above this table, which refers to them. The four
// StyleChild entries are pages placed inside another window; the prompt is a popup with its own
// title bar and no caption here, so its title is blank unless code sets one. Width and height are
// written by hand and do not follow the controls: enlarge them when a control is added beyond the
// present edges.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogTime, .style = StyleChild, .width = 190, .height = 89, .pointSize = 8, .caption = "_time",
     .controls = kTimeControls},
    {.id = DialogRemote, .style = StyleChild, .width = 183, .height = 93, .pointSize = 8, .caption = "_streaming",
     .controls = kRemoteControls},
    {.id = DialogAviSynth, .style = StyleChild, .width = 181, .height = 57, .pointSize = 8, .caption = "AviSynth",
     .controls = kAviSynthControls},
    {.id = DialogDemuxer, .style = StyleChild, .width = 179, .height = 85, .pointSize = 8, .caption = "_demuxer",
     .controls = kDemuxerControls},
    {.id = DialogUrl, .style = StylePopup | StyleCaption | StyleSysMenu | StyleModalFrame, .width = 244,
     .height = 60, .pointSize = 8, .controls = kUrlControls},
};

}  // namespace

// Hands over the whole table, so a dialog added to kDialogs needs no further call. The tables have
// static storage and stay valid for as long as the program runs.
void AddTimeStreamingResources(CResourceModule& module) { module.AddDialogs(kDialogs); }
