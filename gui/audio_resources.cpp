// The audio tab (dialog 109), the sound page (310) and its second layout
// (306), and the audio encoder pages of the audio tab's strip.
#include "gui/audio_page_ids.h"
#include "gui/resources.h"

#include <array>

namespace {

using K = ControlKind;

// Rows follow each other at a pitch of 16 units: lists start at y 18, 34 and 50, their labels and
// check boxes two units lower. AudioStreamList and AudioExternalFileEdit fill the same place at x
// 56, y 2, so the edit box starts with CtlHidden and only one of the two may be shown at a time.
// The heights of 100 to 150 on lists span several rows, so they have to allow for the opened list
// and not for the closed box.
constexpr ControlTemplate kAudioControls[] = {
    {.kind = K::CheckBox, .id = AudioEnabledCheck, .text = "_enabled", .x = 4, .y = 4, .width = 50, .height = 10},
    {.kind = K::DropList, .id = AudioStreamList, .x = 56, .y = 2, .width = 80, .height = 100},
    {.kind = K::Edit, .id = AudioExternalFileEdit, .x = 56, .y = 2, .width = 80, .height = 12, .style = CtlHidden},
    {.kind = K::CheckBox, .id = AudioExternalFileCheck, .text = "_external_file", .x = 140, .y = 4, .width = 80,
     .height = 10},
    {.kind = K::Static, .text = "_format", .x = 4, .y = 20, .width = 50, .height = 8},
    {.kind = K::DropList, .id = AudioFormatList, .x = 56, .y = 18, .width = 80, .height = 150},
    {.kind = K::CheckBox, .id = AudioCopyCheck, .text = "_copy_audio", .x = 140, .y = 20, .width = 80, .height = 10},
    {.kind = K::PushButton, .id = AudioEncoderButton, .text = "_encoder", .x = 4, .y = 34, .width = 50, .height = 12},
    {.kind = K::DropList, .id = AudioEncoderList, .x = 56, .y = 34, .width = 80, .height = 150},
    {.kind = K::CheckBox, .id = AudioAutoEncoderCheck, .text = "_auto_select", .x = 140, .y = 36, .width = 80,
     .height = 10},
    {.kind = K::PushButton, .id = AudioSourceButton, .text = "_source", .x = 4, .y = 50, .width = 50, .height = 12},
    {.kind = K::DropList, .id = AudioSourceList, .x = 56, .y = 50, .width = 80, .height = 150},
    {.kind = K::CheckBox, .id = AudioAutoSourceCheck, .text = "_auto_select", .x = 140, .y = 52, .width = 80,
     .height = 10},
    {.kind = K::PushButton, .id = AudioResampleButton, .text = "_resample", .x = 4, .y = 66, .width = 50,
     .height = 12},
    {.kind = K::ComboBox, .id = AudioSampleRateCombo, .x = 56, .y = 66, .width = 80, .height = 120},
    {.kind = K::CheckBox, .id = AudioNoUpsampleCheck, .text = "_no_upsample", .x = 140, .y = 68, .width = 80,
     .height = 10},
    {.kind = K::CheckBox, .id = AudioDualCheck, .text = "_dual_audio", .x = 4, .y = 86, .width = 100, .height = 10},
    {.kind = K::CheckBox, .id = AudioReplayGainCheck, .text = "_compute_replaygain", .x = 110, .y = 86, .width = 110,
     .height = 10},
};

// The controls both sound layouts have; each adds its own delay row.
constexpr ControlTemplate kSoundCommonControls[] = {
    {.kind = K::Static, .text = "_channels", .x = 4, .y = 4, .width = 60, .height = 8},
    {.kind = K::DropList, .id = SoundChannelsList, .x = 66, .y = 2, .width = 90, .height = 100},
    {.kind = K::CheckBox, .id = SoundMappingCheck, .text = "_channel_mapping", .x = 4, .y = 20, .width = 60,
     .height = 10},
    {.kind = K::Static, .text = "_output_channels", .x = 66, .y = 20, .width = 56, .height = 8},
    {.kind = K::DropList, .id = SoundOutputCountList, .x = 124, .y = 18, .width = 32, .height = 100},
    {.kind = K::DropList, .id = SoundOutputChannelList, .x = 4, .y = 34, .width = 60, .height = 100},
    {.kind = K::Static, .text = "<=", .x = 68, .y = 36, .width = 10, .height = 8},
    {.kind = K::DropList, .id = SoundSourceChannelList, .x = 80, .y = 34, .width = 76, .height = 100},
    {.kind = K::CheckBox, .id = SoundGainCheck, .text = "_gain", .x = 4, .y = 52, .width = 60, .height = 10},
    {.kind = K::Edit, .id = SoundGainEdit, .x = 66, .y = 50, .width = 40, .height = 12},
    {.kind = K::Static, .text = "dB", .x = 110, .y = 52, .width = 16, .height = 8},
    {.kind = K::Static, .text = "_normalize", .x = 4, .y = 68, .width = 60, .height = 8},
    {.kind = K::DropList, .id = SoundNormalizeList, .x = 66, .y = 66, .width = 90, .height = 100},
    {.kind = K::TrackBar, .id = SoundGainTrackBar, .x = 196, .y = 2, .width = 20, .height = 98, .style = CtlVertical},
};

// Fills the free row at y 84 to 96, below the normalize list of the common controls.
// SoundDelayEdit (1097) exists only in this layout, so code that serves both layouts has to choose
// the delay box by the dialog it is working on.
constexpr ControlTemplate kSoundDelayControls[] = {
    {.kind = K::Static, .text = "_audio_delay", .x = 4, .y = 86, .width = 60, .height = 8},
    {.kind = K::Edit, .id = SoundDelayEdit, .x = 66, .y = 84, .width = 40, .height = 12},
    {.kind = K::Static, .text = "ms", .x = 110, .y = 86, .width = 16, .height = 8},
};

// Puts a stream list and a delay box into the same row at y 84. The unit label ends at 174 + 14 =
// 188, eight units short of the vertical gain track bar at x 196, which reaches down past this
// row. Anything wider here would run into the bar.
constexpr ControlTemplate kAudioCfgRowControls[] = {
    {.kind = K::Static, .text = "_aid", .x = 4, .y = 86, .width = 30, .height = 8},
    {.kind = K::DropList, .id = SoundStreamList, .x = 36, .y = 84, .width = 50, .height = 100},
    {.kind = K::Static, .text = "_audio_delay", .x = 92, .y = 86, .width = 40, .height = 8},
    {.kind = K::Edit, .id = SoundChannelDelayEdit, .x = 134, .y = 84, .width = 36, .height = 12},
    {.kind = K::Static, .text = "ms", .x = 174, .y = 86, .width = 14, .height = 8},
};

// Concatenates two control tables at compile time. Both sizes are deduced from the array
// references, so a control added to either table enlarges the result without another edit. The
// result is a std::array because a plain array can't be returned from a function.
template <size_t N, size_t M>
constexpr std::array<ControlTemplate, N + M> Join(const ControlTemplate (&first)[N], const ControlTemplate (&second)[M]) {
    // Starts from default-constructed controls, so ControlTemplate has to stay default
    // constructible and assignable in constant expressions. The two loops then overwrite all N + M
    // elements.
    std::array<ControlTemplate, N + M> all{};
    for (size_t i = 0; i < N; ++i) all[i] = first[i];
    // The offset N puts the second table directly after the first: with 14 common controls, the
    // three of the delay row land at indexes 14 to 16.
    for (size_t i = 0; i < M; ++i) all[N + i] = second[i];
    return all;
}

// A named constant at namespace scope and not a temporary in kDialogs, because the dialog entry
// refers to the joined controls, which have to outlive it. 14 common controls and 3 for the delay
// make 17.
constexpr auto kSoundControls = Join(kSoundCommonControls, kSoundDelayControls);
// The same 14 common controls with the 5 of the stream and delay row, 19 in all. A change to
// kSoundCommonControls therefore reaches both layouts, and has to leave the row at y 84 free in
// each.
constexpr auto kAudioCfgControls = Join(kSoundCommonControls, kAudioCfgRowControls);

// The rate pair rows: a caption, the track bar with its two ends, the edit box and its unit.
constexpr ControlTemplate kLameControls[] = {
    {.kind = K::Static, .text = "_preset", .x = 4, .y = 4, .width = 50, .height = 8},
    {.kind = K::DropList, .id = LamePresetList, .x = 56, .y = 2, .width = 80, .height = 100},
    {.kind = K::Static, .id = LameRateCaption, .text = "_quality", .x = 4, .y = 20, .width = 50, .height = 8},
    {.kind = K::TrackBar, .id = LameRateTrackBar, .x = 56, .y = 18, .width = 110, .height = 14},
    {.kind = K::Edit, .id = LameRateEdit, .x = 170, .y = 18, .width = 30, .height = 12},
    {.kind = K::Static, .id = LameKbpsLabel, .text = "Kbps", .x = 202, .y = 20, .width = 18, .height = 8},
    {.kind = K::Static, .id = LowestLabel, .text = "_lowest", .x = 56, .y = 34, .width = 40, .height = 8},
    {.kind = K::Static, .id = HighestLabel, .text = "_highest", .x = 126, .y = 34, .width = 40, .height = 8,
     .style = CtlRight},
    {.kind = K::Static, .text = "_ratemode", .x = 4, .y = 50, .width = 50, .height = 8},
    {.kind = K::DropList, .id = LameModeList, .x = 56, .y = 48, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_channel", .x = 4, .y = 66, .width = 50, .height = 8},
    {.kind = K::DropList, .id = StereoList, .x = 56, .y = 64, .width = 80, .height = 100},
};

// Both radio buttons work with one track bar and one edit box, so the meaning of the number
// depends on the chosen button. The unit and the two end labels have ids so that code can address
// them when the choice changes. The right label ends where the bar does: 114 + 40 = 4 + 150 = 154.
constexpr ControlTemplate kVorbisControls[] = {
    {.kind = K::RadioButton, .id = QualityRadio, .text = "_quality", .x = 4, .y = 4, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = AverageBitrateRadio, .text = "_average_bitrate", .x = 70, .y = 4, .width = 90,
     .height = 10},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 4, .y = 20, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 20, .width = 36, .height = 12},
    {.kind = K::Static, .id = KbpsLabel, .text = "Kbps", .x = 198, .y = 22, .width = 20, .height = 8},
    {.kind = K::Static, .id = LowestLabel, .text = "_lowest", .x = 4, .y = 36, .width = 40, .height = 8},
    {.kind = K::Static, .id = HighestLabel, .text = "_highest", .x = 114, .y = 36, .width = 40, .height = 8,
     .style = CtlRight},
};

// The bar here is WideTrackBar (1084) and not RateTrackBar, although it is paired with the usual
// RateEdit. Code that keeps bar and box in step needs this page's own pair of ids. NeroModeList
// has the number that SecondList has on other pages.
constexpr ControlTemplate kNeroControls[] = {
    {.kind = K::Static, .text = "_ratemode", .x = 4, .y = 4, .width = 50, .height = 8},
    {.kind = K::DropList, .id = NeroModeList, .x = 56, .y = 2, .width = 80, .height = 100},
    {.kind = K::TrackBar, .id = WideTrackBar, .x = 4, .y = 20, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 20, .width = 36, .height = 12},
    {.kind = K::Static, .id = KbpsLabel, .text = "Kbps", .x = 198, .y = 22, .width = 20, .height = 8},
    {.kind = K::CheckBox, .id = NeroHintCheck, .text = "_hint_track", .x = 4, .y = 40, .width = 100, .height = 10},
    {.kind = K::CheckBox, .id = NeroProfileCheck, .text = "_optimal_profile", .x = 4, .y = 54, .width = 100,
     .height = 10},
};

// Two independent choices share the page, so CtlGroup stands on the first button of each pair:
// once on QualityRadio and once on Mpeg2Radio. Without the second one, the MPEG buttons would join
// the rate buttons in a single group, and choosing one would clear the other choice. The container
// list is the ContainerList that the 3GPP page also uses.
constexpr ControlTemplate kFaacControls[] = {
    {.kind = K::RadioButton, .id = QualityRadio, .text = "_quality", .x = 4, .y = 4, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = AverageBitrateRadio, .text = "_average_bitrate", .x = 70, .y = 4, .width = 90,
     .height = 10},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 4, .y = 18, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 18, .width = 36, .height = 12},
    {.kind = K::RadioButton, .id = Mpeg2Radio, .text = "MPEG2", .x = 4, .y = 38, .width = 40, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = Mpeg4Radio, .text = "MPEG4", .x = 48, .y = 38, .width = 40, .height = 10},
    {.kind = K::Static, .text = "_obj_type", .x = 4, .y = 54, .width = 50, .height = 8, .style = CtlHidden},
    {.kind = K::DropList, .id = FirstList, .x = 56, .y = 52, .width = 80, .height = 100, .style = CtlHidden},
    {.kind = K::Static, .text = "_container", .x = 4, .y = 70, .width = 50, .height = 8},
    {.kind = K::DropList, .id = ContainerList, .x = 56, .y = 68, .width = 80, .height = 100},
};

// FirstList holds the mode and SecondList the type, so swapping the two rows means swapping the
// ids as well. The codec row is an edit box for a path with a browse button beside it, ending at
// 180 + 38 = 218. AacPlusPathEdit has the same number, 1233, as the audio tab's
// AudioAutoEncoderCheck, so a lookup has to start from the right dialog.
constexpr ControlTemplate kAacPlusControls[] = {
    {.kind = K::Static, .text = "_bitrate", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 46, .y = 2, .width = 110, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 160, .y = 2, .width = 34, .height = 12},
    {.kind = K::Static, .text = "Kbps", .x = 198, .y = 4, .width = 20, .height = 8},
    {.kind = K::Static, .text = "_mode", .x = 4, .y = 22, .width = 40, .height = 8},
    {.kind = K::DropList, .id = FirstList, .x = 46, .y = 20, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_type", .x = 4, .y = 38, .width = 40, .height = 8},
    {.kind = K::DropList, .id = SecondList, .x = 46, .y = 36, .width = 80, .height = 100},
    {.kind = K::CheckBox, .id = FirstCheck, .text = "&AAC+ Ver 1", .x = 132, .y = 22, .width = 70, .height = 10},
    {.kind = K::RadioButton, .id = Mpeg2Radio, .text = "MPEG-2 AAC", .x = 4, .y = 54, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = Mpeg4Radio, .text = "MPEG-4 AAC", .x = 70, .y = 54, .width = 60, .height = 10},
    {.kind = K::Static, .text = "_codec", .x = 4, .y = 72, .width = 40, .height = 8},
    {.kind = K::Edit, .id = AacPlusPathEdit, .x = 46, .y = 70, .width = 130, .height = 12},
    {.kind = K::PushButton, .id = AacPlusBrowseButton, .text = "_browse", .x = 180, .y = 70, .width = 38,
     .height = 12},
};

// The rate row has the same places as a track bar row with RateTrackBar would, but its bar is
// WideTrackBar (1084). The unit label has no id because the rate is in Kbps whatever else is set.
constexpr ControlTemplate k3gppControls[] = {
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_enable_ps", .x = 4, .y = 4, .width = 100, .height = 10},
    {.kind = K::Static, .text = "_bitrate", .x = 4, .y = 22, .width = 40, .height = 8},
    {.kind = K::TrackBar, .id = WideTrackBar, .x = 46, .y = 20, .width = 110, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 160, .y = 20, .width = 34, .height = 12},
    {.kind = K::Static, .text = "Kbps", .x = 198, .y = 22, .width = 20, .height = 8},
    {.kind = K::Static, .text = "_container", .x = 4, .y = 40, .width = 40, .height = 8},
    {.kind = K::DropList, .id = ContainerList, .x = 46, .y = 38, .width = 80, .height = 100},
};

// The rate mode buttons have ids of their own, VbrRadio and CbrRadio, and not the QualityRadio and
// AverageBitrateRadio of the Vorbis and FAAC pages. Both modes share the one bar and edit box, and
// KbpsLabel can be addressed because the unit need not suit both.
constexpr ControlTemplate kHelixControls[] = {
    {.kind = K::RadioButton, .id = VbrRadio, .text = "VBR", .x = 4, .y = 4, .width = 40, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = CbrRadio, .text = "CBR", .x = 48, .y = 4, .width = 40, .height = 10},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 4, .y = 20, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 20, .width = 36, .height = 12},
    {.kind = K::Static, .id = KbpsLabel, .text = "Kbps", .x = 198, .y = 22, .width = 20, .height = 8},
    {.kind = K::Static, .text = "_mode", .x = 4, .y = 42, .width = 40, .height = 8},
    {.kind = K::DropList, .id = StereoList, .x = 46, .y = 40, .width = 80, .height = 100},
};

// The rate is labelled in bps here, not Kbps, so 128 Kbps has to appear as 128000. The edit box is
// 40 units wide, against 34 on the AAC+ page, which gives the longer numbers room. Code shared
// with the Kbps pages must not carry values over without converting them.
constexpr ControlTemplate kFraunhoferControls[] = {
    {.kind = K::Static, .text = "_mode", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::DropList, .id = FirstList, .x = 46, .y = 2, .width = 80, .height = 100},
    {.kind = K::Static, .text = "_bitrate", .x = 4, .y = 22, .width = 40, .height = 8},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 46, .y = 20, .width = 110, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 160, .y = 20, .width = 40, .height = 12},
    {.kind = K::Static, .text = "bps", .x = 202, .y = 22, .width = 16, .height = 8},
};

// A profile is the page's only setting. There is no rate pair, so shared code that looks up
// RateTrackBar or RateEdit finds neither here.
constexpr ControlTemplate kMusePackControls[] = {
    {.kind = K::Static, .text = "_profile", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::DropList, .id = FirstList, .x = 46, .y = 2, .width = 80, .height = 100},
};

// Two bar and edit box pairs stand one above the other, so the second needs its own ids or a
// lookup by id could not tell them apart. The captions under the lower bar run from best quality
// on the left to fastest speed on the right, so moving it to the right trades quality for speed.
// The right caption ends with the bar, at 94 + 60 = 154.
constexpr ControlTemplate kSpeexControls[] = {
    {.kind = K::Static, .text = "_mode", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::DropList, .id = FirstList, .x = 46, .y = 2, .width = 60, .height = 100},
    {.kind = K::Static, .text = "_bandwidth", .x = 110, .y = 4, .width = 40, .height = 8},
    {.kind = K::DropList, .id = SecondList, .x = 152, .y = 2, .width = 66, .height = 100},
    {.kind = K::TrackBar, .id = RateTrackBar, .x = 4, .y = 18, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 18, .width = 36, .height = 12},
    {.kind = K::Static, .id = KbpsLabel, .text = "Kbps", .x = 198, .y = 20, .width = 20, .height = 8},
    {.kind = K::TrackBar, .id = SpeexEffortTrackBar, .x = 4, .y = 36, .width = 150, .height = 14},
    {.kind = K::Edit, .id = SpeexEffortEdit, .x = 158, .y = 36, .width = 36, .height = 12},
    {.kind = K::Static, .text = "_best_quality", .x = 4, .y = 52, .width = 60, .height = 8},
    {.kind = K::Static, .text = "_fastest_speed", .x = 94, .y = 52, .width = 60, .height = 8, .style = CtlRight},
    {.kind = K::CheckBox, .id = SpeexDenoiseCheck, .text = "_denoiser", .x = 4, .y = 66, .width = 50, .height = 10},
    {.kind = K::CheckBox, .id = SpeexAgcCheck, .text = "_normalize", .x = 58, .y = 66, .width = 50, .height = 10},
    {.kind = K::CheckBox, .id = SpeexDtxCheck, .text = "DTX", .x = 112, .y = 66, .width = 30, .height = 10},
    {.kind = K::CheckBox, .id = SpeexVadCheck, .text = "VAD", .x = 146, .y = 66, .width = 30, .height = 10},
};

// AmrNarrowList and AmrWideList are 1051 and 1052, the numbers of RateEdit and RateTrackBar on
// other pages. Generic rate code run on this page would therefore reach drop lists. Only the first
// radio button has CtlGroup; the list between the two buttons does not, so both stay in one group.
constexpr ControlTemplate kAmrControls[] = {
    {.kind = K::RadioButton, .id = AmrNarrowRadio, .text = "_amrnb", .x = 4, .y = 4, .width = 60, .height = 10,
     .style = CtlGroup},
    {.kind = K::DropList, .id = AmrNarrowList, .x = 70, .y = 2, .width = 70, .height = 100},
    {.kind = K::RadioButton, .id = AmrWideRadio, .text = "_amrwb", .x = 4, .y = 20, .width = 60, .height = 10},
    {.kind = K::DropList, .id = AmrWideList, .x = 70, .y = 18, .width = 70, .height = 100},
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_enable_dtx", .x = 4, .y = 38, .width = 100, .height = 10},
};

// A single bitrate row. It looks like the first row of the AAC+ page, but the bar is WideTrackBar,
// so the two pages can't share a lookup for the bar.
constexpr ControlTemplate kFfmpegControls[] = {
    {.kind = K::Static, .text = "_bitrate", .x = 4, .y = 4, .width = 40, .height = 8},
    {.kind = K::TrackBar, .id = WideTrackBar, .x = 46, .y = 2, .width = 110, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 160, .y = 2, .width = 34, .height = 12},
    {.kind = K::Static, .text = "Kbps", .x = 198, .y = 4, .width = 20, .height = 8},
};

// FirstCheck switches the hybrid mode, and the rate row below it is a Kbps value like that of the
// lossy encoders. The other two check boxes have ids of their own because FirstCheck is taken.
constexpr ControlTemplate kWavPackControls[] = {
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_hybrid_compression", .x = 4, .y = 4, .width = 100,
     .height = 10},
    {.kind = K::TrackBar, .id = WideTrackBar, .x = 4, .y = 18, .width = 150, .height = 14},
    {.kind = K::Edit, .id = RateEdit, .x = 158, .y = 18, .width = 36, .height = 12},
    {.kind = K::Static, .text = "Kbps", .x = 198, .y = 20, .width = 20, .height = 8},
    {.kind = K::CheckBox, .id = WavPackCorrectionCheck, .text = "_correction_file", .x = 4, .y = 36, .width = 100,
     .height = 10},
    {.kind = K::CheckBox, .id = WavPackBestCheck, .text = "_best_compression", .x = 4, .y = 50, .width = 100,
     .height = 10},
};

// The box beside the bar is FlacLevelEdit (1101), not RateEdit, since the value is a compression
// level and not a rate. It has no unit label for the same reason. The number 1101 is a check box
// on the Nero and ALS pages.
constexpr ControlTemplate kFlacControls[] = {
    {.kind = K::Static, .text = "_compress_level", .x = 4, .y = 4, .width = 80, .height = 8},
    {.kind = K::TrackBar, .id = WideTrackBar, .x = 4, .y = 14, .width = 150, .height = 14},
    {.kind = K::Edit, .id = FlacLevelEdit, .x = 158, .y = 14, .width = 24, .height = 12},
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_flac_exhaustive", .x = 4, .y = 34, .width = 120, .height = 10},
};

// ApeLevelList is 1084, the number of WideTrackBar on other pages. Track bar messages sent to that
// id would reach a drop list here.
constexpr ControlTemplate kApeControls[] = {
    {.kind = K::Static, .text = "_compress_level", .x = 4, .y = 4, .width = 60, .height = 8},
    {.kind = K::DropList, .id = ApeLevelList, .x = 66, .y = 2, .width = 80, .height = 100},
};

// Three independent check boxes, each with its own id, above the mode list. AlsLtpCheck shares
// 1101 with the Nero page's hint check box and the FLAC page's level box, so the id alone does not
// tell which setting is meant.
constexpr ControlTemplate kAlsControls[] = {
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_als_apo", .x = 4, .y = 4, .width = 120, .height = 10},
    {.kind = K::CheckBox, .id = AlsStereoCheck, .text = "_isc", .x = 4, .y = 18, .width = 120, .height = 10},
    {.kind = K::CheckBox, .id = AlsLtpCheck, .text = "_ltp", .x = 4, .y = 32, .width = 120, .height = 10},
    {.kind = K::Static, .text = "_als_mode", .x = 4, .y = 50, .width = 50, .height = 8},
    {.kind = K::DropList, .id = FirstList, .x = 56, .y = 48, .width = 80, .height = 100},
};

// The file type is a choice of one from two, hence radio buttons with CtlGroup on the first.
// Splitting the channels is independent of it and so is a check box. FirstRadio and SecondRadio
// equal the two AMR radio ids, 1112 and 1113.
constexpr ControlTemplate kPcmControls[] = {
    {.kind = K::RadioButton, .id = FirstRadio, .text = "_waveform_file", .x = 4, .y = 4, .width = 100, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = SecondRadio, .text = "_pcm_file", .x = 4, .y = 18, .width = 100, .height = 10},
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_split_channels", .x = 4, .y = 36, .width = 120, .height = 10},
};

// The command box is CtlMultiline and 36 units tall, which leaves room for long command lines. It
// ends at 30 + 36 = 66, just above the extension box at y 70, so a taller box would need that row
// moved down.
constexpr ControlTemplate kGenericControls[] = {
    {.kind = K::CheckBox, .id = FirstCheck, .text = "_stdin_as_input", .x = 4, .y = 4, .width = 100, .height = 10},
    {.kind = K::CheckBox, .id = SecondCheck, .text = "_pcm_as_input", .x = 110, .y = 4, .width = 100, .height = 10},
    {.kind = K::Static, .text = "_command_line", .x = 4, .y = 20, .width = 100, .height = 8},
    {.kind = K::Edit, .id = CliCommandEdit, .x = 4, .y = 30, .width = 214, .height = 36, .style = CtlMultiline},
    {.kind = K::Static, .text = "_file_ext", .x = 4, .y = 72, .width = 60, .height = 8},
    {.kind = K::Edit, .id = CliExtensionEdit, .x = 66, .y = 70, .width = 40, .height = 12},
};

// One button fills the page with a margin of 4 units on each side: 4 + 214 + 4 = 222 and 4 + 94 +
// 4 = 102, the size that Page sets. If that size changes, this button has to change with it. Its
// id, 1103, is also the audio tab's AudioSourceButton, so a handler has to know which dialog a
// click came from.
constexpr ControlTemplate kNullControls[] = {
    {.kind = K::PushButton, .id = NullSettingsButton, .text = "_no_basic_settings", .x = 4, .y = 4, .width = 214,
     .height = 94},
};

// Every page of the strip is a child of the same size.
constexpr DialogTemplate Page(int id, std::span<const ControlTemplate> controls) {
    // The size is fixed here, so controls of every page have to stay within 222 by 102 units. The
    // span only refers to the control table, which is why the tables are constants at namespace
    // scope.
    return {.id = id, .style = StyleChild, .width = 222, .height = 102, .pointSize = 8, .controls = controls};
}

// Has one entry for each id in AudioDialogId: the tab and the two sound layouts written out, since
// they have captions and are 105 units high, then the 19 encoder pages through Page. A new encoder
// page needs an id in that enum, a control table and a line here; without the line, its template
// is not registered.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogAudio, .style = StyleChild, .width = 222, .height = 105, .pointSize = 8, .caption = "_audio",
     .controls = kAudioControls},
    {.id = DialogSound, .style = StyleChild, .width = 222, .height = 105, .pointSize = 8, .caption = "_sound",
     .controls = kSoundControls},
    {.id = DialogAudioCfg, .style = StyleChild, .width = 222, .height = 105, .pointSize = 8, .caption = "_audio",
     .controls = kAudioCfgControls},
    Page(DialogLameMp3, kLameControls),
    Page(DialogVorbis, kVorbisControls),
    Page(DialogNeroAac, kNeroControls),
    Page(DialogFaac, kFaacControls),
    Page(DialogAacPlus, kAacPlusControls),
    Page(Dialog3gpp, k3gppControls),
    Page(DialogHelixMp3, kHelixControls),
    Page(DialogFraunhofer, kFraunhoferControls),
    Page(DialogMusePack, kMusePackControls),
    Page(DialogSpeex, kSpeexControls),
    Page(DialogAmr, kAmrControls),
    Page(DialogFfmpegAudio, kFfmpegControls),
    Page(DialogWavPack, kWavPackControls),
    Page(DialogFlac, kFlacControls),
    Page(DialogApe, kApeControls),
    Page(DialogAls, kAlsControls),
    Page(DialogPcm, kPcmControls),
    Page(DialogGenericAudio, kGenericControls),
    Page(DialogNullAudio, kNullControls),
};

}  // namespace

// The one name this file exports, called from AddGuiResources. The tables sit in an unnamed
// namespace, so the kDialogs of another resource file can't clash with this one.
void AddAudioResources(CResourceModule& module) { module.AddDialogs(kDialogs); }
