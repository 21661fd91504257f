/*
 * Serves two dialog layouts with one set of handlers, which is why several controls are looked up
 * and tested for null before use. Values travel through the preferences: handlers store what the
 * user did, and OnUpdate reads it back into the controls. Changes made by the page itself are
 * wrapped in the updating counter so that they are not taken as input. EditMarker names the
 * control last edited, whose text a refresh must not overwrite.
 */
#include "gui/dlg_sound.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/audio_choices.h"
#include "gui/audio_page_ids.h"
#include "gui/control_access.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/stream_list.h"
#include "kzcommon/value_utils.h"

#include <string>

namespace {

ControlBinding g_bindings[] = {
    {.id = SoundNormalizeList, .key = "audiofilter.volume.normalization"},
    {.id = SoundChannelsList, .key = "overall.audio.channels"},
    {.id = SoundGainEdit, .key = "audiofilter.volume.gain", .value = 1},
    {.id = SoundMappingCheck, .key = "audiofilter.channels.enabled"},
    {.id = SoundDelayEdit, .key = "overall.audio.delay1"},
    {},
};

constexpr const char* kGainKey = "audiofilter.volume.gain";
// The delay is written to this many numbered keys, channel1 to channel6.
constexpr int kChannelKeys = 6;
// The gain track bar stands upside down: position = 1000 - gain.
constexpr int kGainOrigin = 1000;

// Channel numbers start at 1, while list positions start at 0: ChannelKey("channels", 2) gives
// "audiofilter.channels.channel2".
std::string ChannelKey(const char* family, int n) { return std::string("audiofilter.") + family + ".channel" + FormatInt(n); }

}  // namespace

CDlgSound::CDlgSound() {
    templateId = DialogSound;
    title = "sound";
}

CDlgAudioCfg::CDlgAudioCfg() {
    templateId = DialogAudioCfg;
    title = "audio";
}

ControlBinding* CDlgSound::GetBindings() { return g_bindings; }

void CDlgSound::FillChannelList(int id, int count) {
    WindowHandle list = GetItem(id);
    // A layout without this list is skipped.
    if (!list) return;
    ++updating;
    ClearItems(list);
    for (int n = 1; n <= count; ++n)
        AddItemString(list, (std::string(GuiText("channel_number")) + " " + FormatInt(n)).c_str());
    SetSelection(list, 0);
    --updating;
}

bool CDlgSound::OnInit() {
    ++updating;
    // The list starts at 1, so a stored count of 6 selects item 5.
    FillCombo(SoundOutputCountList, "1|2|3|4|5|6", GetPrefInt("audiofilter.channels.output") - 1);
    --updating;
    // The selection handlers are run by hand to fill the dependent lists, and the order matters.
    // The first fills the output channels, the second the source channels, and the third selects
    // the source mapped to the first output, which needs both lists filled.
    for (int id : {SoundOutputCountList, SoundChannelsList, SoundOutputChannelList}) OnSelChanged(id);
    int32_t range[2] = {0, 0};
    GetPrefInfo(kGainKey, PrefInfoRange, range);
    // The bounds swap because the bar is inverted: a gain range of -200 to 600 would become
    // positions 400 to 1200.
    SetTrackRange(GetItem(SoundGainTrackBar), kGainOrigin - range[1], kGainOrigin - range[0]);
    return true;
}

void CDlgSound::OnUpdate() {
    const bool mapping = GetPrefInt("audiofilter.channels.enabled") != 0;
    for (int id : {SoundOutputCountList, SoundSourceChannelList, SoundOutputChannelList}) EnableItem(id, mapping);
    const float gain = GetPrefFloat(kGainKey);
    ++updating;
    // The tick has no preference of its own; it simply means that the gain is not 0.
    SetCheck(SoundGainCheck, gain != 0);
    // A gain of 150 puts the bar at 850, and OnScrolled turns 850 back into 150.
    SetTrackPosition(GetItem(SoundGainTrackBar), static_cast<int>(kGainOrigin - gain));
    --updating;
    if (WindowHandle streams = GetItem(SoundStreamList)) {
        if (const Task* task = GetCurrentTask()) {
            const int count = static_cast<int>(task->audioStreams.size());
            const int aid = GetPrefInt("overall.decoding.aid");
            ++updating;
            // A stored stream number the task does not have, such as 3 with two streams, shows the
            // first stream; the preference is left as it is.
            FillStreamList(streams, task->audioStreams, aid >= 0 && aid < count ? aid : 0);
            --updating;
        }
    }
    const EditMarkerState& marker = EditMarker();
    // The box is skipped if this layout lacks it or if the user is typing in it, so a refresh does
    // not disturb the input.
    if (GetItem(SoundChannelDelayEdit) && (marker.window != hwnd || marker.id != SoundChannelDelayEdit)) {
        const bool delayed = GetPrefInt("audiofilter.delay.enabled") != 0;
        ++updating;
        // Channel 1 stands for all channels here, since OnEditChanged writes the same delay to
        // each of them.
        SetItemText(SoundChannelDelayEdit,
                    delayed ? FormatInt(GetPrefInt("audiofilter.delay.channel1")).c_str() : "0");
        --updating;
    }
}

bool CDlgSound::OnSelChanged(int id) {
    switch (id) {
        case SoundOutputCountList: {
            // With nothing selected the index is -1, which would otherwise be stored as a count of
            // 0.
            if (GetCurSel(id) < 0) return true;
            const int count = GetCurSel(id) + 1;
            SetPrefInt("audiofilter.channels.output", count);
            FillChannelList(SoundOutputChannelList, count);
            return true;
        }
        case SoundChannelsList:
            FillChannelList(SoundSourceChannelList, SourceChannelsFor(GetPrefInt("overall.audio.channels")));
            return true;
        case SoundOutputChannelList: {
            const int output = GetCurSel(id) + 1;
            ++updating;
            SetCurSel(SoundSourceChannelList, GetPrefInt(ChannelKey("channels", output).c_str()) - 1);
            --updating;
            return true;
        }
        case SoundSourceChannelList: {
            // A mapping needs both ends. If output 2 and source 1 are selected, channel2 is set to
            // 1.
            if (GetCurSel(SoundOutputChannelList) < 0 || GetCurSel(id) < 0) return true;
            const int output = GetCurSel(SoundOutputChannelList) + 1;
            SetPrefInt(ChannelKey("channels", output).c_str(), GetCurSel(id) + 1);
            return true;
        }
        case SoundStreamList: SetPrefInt("overall.decoding.aid", GetCurSel(id)); return true;
        default: return false;
    }
}

bool CDlgSound::OnEditChanged(int id) {
    if (id != SoundChannelDelayEdit) return true;
    const int delay = ParseLeadingInt(GetItemText(id));
    int32_t range[2] = {0, 0};
    // The range of channel 1 is used for the whole group. It is checked before anything is stored,
    // so a value outside it leaves every delay setting unchanged.
    GetPrefInfo(ChannelKey("delay", 1).c_str(), PrefInfoRange, range);
    if (delay < range[0] || delay > range[1]) return true;  // not a delay the channels can take
    SetPrefInt("audiofilter.delay.enabled", delay != 0 ? 1 : 0);
    // A delay of 0 only switches the filter off; the channel values stay stored, and OnUpdate
    // shows "0" because the filter is disabled.
    if (delay != 0)
        for (int n = 1; n <= kChannelKeys; ++n) SetPrefInt(ChannelKey("delay", n).c_str(), delay);
    EditMarker() = {hwnd, id};
    return true;
}

bool CDlgSound::OnCommand(int id) {
    if (id != SoundGainCheck) return false;
    // Only unticking acts, by setting the gain to 0. Ticking stores nothing, so while the gain is
    // still 0 the next OnUpdate clears the tick.
    if (!IsChecked(id)) {
        SetPrefFloat(kGainKey, 0.0f);
        UpdateControls();
    }
    return true;
}

bool CDlgSound::OnScrolled(int id, int) {
    if (id != SoundGainTrackBar) return false;
    SetPrefFloat(kGainKey, static_cast<float>(kGainOrigin - GetTrackPosition(GetItem(id))));
    // The gain box shows the new value even right after it was typed in.
    EditMarker() = {hwnd, id};
    UpdateControls();
    return true;
}
