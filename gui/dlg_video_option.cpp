/*
 * Shows and changes the video settings held in the preferences, along with the choice of video
 * stream. OnUpdate rebuilds the rate controls, the enabled states and the stream list from the
 * preferences and the current task; the handlers store a change and, where other controls depend
 * on it, call OnUpdate or request a wider refresh. One value box serves several rate preferences,
 * so RateKindFor is asked anew for each read and write. CreateSubTab adds a tab strip with a
 * summary followed by the encoder pages.
 */
#include "gui/dlg_video_option.h"

#include "core/engine/codec_queries.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/control_access.h"
#include "gui/current_task.h"
#include "gui/dlg_summary.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/refresh_request.h"
#include "gui/stream_list.h"
#include "gui/tab_strip.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_resource_ids.h"
#include "gui/video_tab_rules.h"
#include "kzcommon/value_utils.h"

#include <iterator>
#include <new>
#include <string>

namespace {

// UpdateEnabledStates walks this table up to the empty row, whose id is 0, so a control added here
// also follows the video switch.
ControlBinding g_bindings[] = {
    {.id = VideoEncoderList, .key = "overall.video.encoder"},
    {.id = VideoFormatList, .key = "overall.video.format"},
    {.id = VideoModeList, .key = "overall.video.mode"},
    {.id = VideoSourceList, .key = "overall.video.source"},
    {.id = VideoEnabledCheck, .key = "overall.video.enabled"},
    {.id = VideoCopyCheck, .key = "overall.video.copy"},
    {.id = VideoAutoSourceCheck, .key = "overall.video.autoSource"},
    {.id = VideoAutoEncoderCheck, .key = "overall.video.autoEncoder"},
    {},
};

constexpr const char* kModeTextKeys[] = {"ABR", "VBR", "CBR", "twopass", "threepass"};
// The order must match the cases of CreateVideoEncoderPage: the summary takes tab 0, so label n
// belongs to page n + 1.
constexpr const char* kStripLabels[] = {"x264", "CUDA",   "Intel", "JM",
                                        "XviD", "VPX",    "FFmpeg", "VFW",
                                        "Image Sequencer", "MEncoder"};
// The one label of the strip that goes through GuiText; the others are shown as written.
constexpr int kImageSequencerLabel = 8;
constexpr int kQualityMode = 1;
// Enough for a sign and ten digits, the longest int32.
constexpr size_t kTypedDigits = 11;

constexpr const char* kWindowsMediaTitle = "Configure Windows Media Encoder";

void OpenSettings(const char* key) {
    // A null key means there are no settings to open, and the button then does nothing.
    if (!key) return;
    if (std::string(key) == kWindowsMediaPage)
        OpenLocalPage(kWindowsMediaPage, kWindowsMediaTitle);
    else
        OpenSettingsPage(key);
}

void SetIfGiven(const char* key, int value) {
    // A negative companion value means "no preference", and the stored setting is kept.
    if (value >= 0) SetPrefInt(key, value);
}

}  // namespace

CDlgVideoOption::CDlgVideoOption() {
    templateId = DialogVideoOption;
    title = "video";
}

ControlBinding* CDlgVideoOption::GetBindings() { return g_bindings; }

bool CDlgVideoOption::OnInit() {
    if (WindowHandle modes = GetItem(VideoModeList)) {
        ClearItems(modes);
        for (const char* key : kModeTextKeys) AddItemString(modes, GuiText(key));
    }
    SetCurSel(VideoRateKindList, 0);
    return true;
}

int CDlgVideoOption::RateKindEntry() {
    const int entry = GetCurSel(VideoRateKindList);
    // A list without a selection counts as its first entry, so RateKindFor gets no negative index
    // from here.
    return entry < 0 ? 0 : entry;
}

void CDlgVideoOption::SetRateValue(int value) {
    // Takes the same entry, mode and automatic bitrate as UpdateRateControls, so that a value is
    // stored under the preference whose value the box shows.
    const RateKind& kind = RateKindFor(RateKindEntry(), GetPrefInt("overall.video.mode"),
                                       GetPrefInt("overall.video.autoBitrate"));
    SetPrefInt(kind.prefKey, value);
}

void CDlgVideoOption::UpdateRateControls() {
    const int mode = GetPrefInt("overall.video.mode");
    const int autoBitrate = GetPrefInt("overall.video.autoBitrate");
    const bool quality = mode == kQualityMode;
    // Read before the list is cleared further down, since clearing it loses the selection.
    int entry = RateKindEntry();
    if (quality && entry > 1) entry = 0;  // maxrate and minrate are not offered there
    const RateKind& kind = RateKindFor(entry, mode, autoBitrate);
    const int value = GetPrefInt(kind.prefKey);

    ++updating;
    if (WindowHandle kinds = GetItem(VideoRateKindList)) {
        ClearItems(kinds);
        // Positions in this list are the entry numbers given to RateKindFor: 0 is the main rate,
        // whose name depends on the mode, 1 is bufsize, 2 maxrate and 3 minrate.
        AddItemString(kinds, GuiText(RateKindFor(0, mode, autoBitrate).textKey));
        AddItemString(kinds, GuiText("bufsize"));
        if (!quality) {
            AddItemString(kinds, GuiText("maxrate"));
            AddItemString(kinds, GuiText("minrate"));
        }
        SetSelection(kinds, entry);
    }
    // While the user types in the box, its text stays as typed.
    const EditMarkerState& marker = EditMarker();
    if (!(marker.window == hwnd && marker.id == VideoRateValueBox)) {
        if (WindowHandle box = GetItem(VideoRateValueBox)) ClearItems(box);
        FillCombo(VideoRateValueBox, kind.values, 0);
        // A rate of 0 is shown as an empty box.
        SetItemText(VideoRateValueBox, value ? FormatInt(value).c_str() : "");
    }
    SetItemText(VideoRateUnitText, kind.unit);
    --updating;
}

void CDlgVideoOption::UpdateEnabledStates() {
    const bool enabled = GetPrefInt("overall.video.enabled") != 0;
    // The video switch itself is left out, or video could not be turned on again once it was off.
    for (const ControlBinding* row = g_bindings; row->id; ++row)
        if (row->id != VideoEnabledCheck) EnableItem(row->id, enabled);
    EnableItem(VideoRateValueBox, enabled);
    if (enabled) {
        // These tests follow the loop because they only take controls away: copying rules out
        // format, mode and rate, and an automatic choice locks the list it decides for.
        if (GetPrefInt("overall.video.copy")) {
            EnableItem(VideoFormatList, false);
            EnableItem(VideoModeList, false);
            EnableItem(VideoRateValueBox, false);
        }
        if (GetPrefInt("overall.video.autoSource")) EnableItem(VideoSourceList, false);
        if (GetPrefInt("overall.video.autoEncoder")) EnableItem(VideoEncoderList, false);
    }
    const int autoBitrate = GetPrefInt("overall.video.autoBitrate");
    // A bitrate can be derived only when video is encoded in a mode other than the quality one, so
    // the automatic bitrate controls are greyed in all other cases.
    const bool byRule = enabled && GetPrefInt("overall.video.mode") != kQualityMode && !GetPrefInt("overall.video.copy");
    ++updating;
    SetCheck(VideoAutoBitrateCheck, autoBitrate != 0);
    // The preference holds 0 for off, 1 for the ratio rule and 2 for the target size, so at most
    // one of the two radios is set.
    SetCheck(VideoRatioRadio, autoBitrate == 1);
    SetCheck(VideoTargetSizeRadio, autoBitrate == 2);
    --updating;
    EnableItem(VideoAutoBitrateCheck, byRule);
    EnableItem(VideoRatioRadio, byRule && autoBitrate != 0);
    EnableItem(VideoTargetSizeRadio, byRule && autoBitrate != 0);
}

void CDlgVideoOption::UpdateStreamList() {
    WindowHandle list = GetItem(VideoStreamList);
    if (!list) return;
    ++updating;
    ClearItems(list);
    --updating;
    // Emptied and disabled up front, so that each early return below leaves the list in that
    // state.
    list->Enable(false);
    if (!GetPrefInt("overall.video.enabled")) return;
    Task* task = GetCurrentTask();
    if (!task) return;
    ++updating;
    // A task flagged with its own stream id shows that one, others the shared preference;
    // OnSelChanged makes the same distinction when it stores a choice.
    const int vid = (task->flags & TaskOwnVideoId) ? task->vid : GetPrefInt("overall.decoding.vid");
    FillStreamList(list, task->videoStreams, vid);
    --updating;
    list->Enable(true);
}

void CDlgVideoOption::OnUpdate() {
    // The order matters little between these three, as each reads the preferences for itself, but
    // all of them are needed after a mode or bitrate change.
    UpdateRateControls();
    UpdateEnabledStates();
    UpdateStreamList();
}

bool CDlgVideoOption::OnEditChanged(int id) {
    if (id != VideoRateValueBox) return false;
    SetRateValue(ParseLeadingInt(GetItemText(id).substr(0, kTypedDigits)));
    // Marks the box as being typed in, so that UpdateRateControls does not replace the text during
    // a refresh.
    EditMarker() = {hwnd, id};
    return true;
}

bool CDlgVideoOption::OnSelChanged(int id) {
    switch (id) {
        case VideoRateValueBox:
            SetRateValue(ParseLeadingInt(GetComboText(id, -1).substr(0, kTypedDigits)));
            return true;
        case VideoFormatList: {
            // Reads the preference and not the list, so the bound list must have stored its new
            // value before this runs.
            const FormatCompanions companions = CompanionsOfFormat(GetPrefInt("overall.video.format"));
            SetIfGiven("overall.audio.format", companions.audioFormat);
            SetIfGiven("overall.container.format", companions.container);
            // Looked up after the companions are stored, so the query runs against the new
            // formats.
            if (GetPrefInt("overall.video.autoEncoder"))
                SetIfGiven("overall.video.encoder", GetCodecId(CodecKindVideoEncoder, -1, GetCurrentTask()));
            RequestGuiRefresh(3, 0);
            return true;
        }
        case VideoEncoderList: {
            const EncoderCompanions companions = CompanionsOfEncoder(GetCurSel(id));
            SetIfGiven("overall.video.format", companions.videoFormat);
            SetIfGiven("overall.container.format", companions.container);
            RequestGuiRefresh(3, 0);
            return true;
        }
        case VideoSourceList:
            // Entry 12 turns the frame filter off; the other sources leave that setting as it is.
            if (GetCurSel(id) == 12) SetPrefInt("videofilter.frame.enabled", 0);
            return true;
        case VideoStreamList: {
            // Read first: finding the current task may refill the list.
            const int index = GetCurSel(id);
            Task* task = GetCurrentTask();
            if (!task || index < 0) return true;
            if (!(task->flags & TaskOwnVideoId)) SetPrefInt("overall.decoding.vid", index);
            // A running job reads the stream the task names: it stays.
            else if (!TaskIsRunning(*task)) task->vid = static_cast<uint16_t>(index);
            return true;
        }
        case VideoRateKindList:
            // Moves the marker off the value box, which lets OnUpdate replace a number typed for
            // the previous rate kind.
            EditMarker() = {hwnd, id};
            OnUpdate();
            return true;
        default: return false;
    }
}

void CDlgVideoOption::OpenEncoderSettings() { OpenSettings(EncoderSettingsKey(GetPrefInt("overall.video.encoder"))); }

bool CDlgVideoOption::OnCommand(int id) {
    switch (id) {
        case VideoSourceButton: OpenSettings(SourceSettingsKey(GetPrefInt("overall.video.source"))); return true;
        case VideoFormatButton:
            // A format without settings of its own leads to those of the encoder.
            if (const char* key = FormatSettingsKey(GetPrefInt("overall.video.format"))) OpenSettings(key);
            else OpenEncoderSettings();
            return true;
        case VideoRateModeButton: OpenSettingsPage("overall.container"); return true;
        case VideoEncoderButton: OpenEncoderSettings(); return true;
        case VideoAutoEncoderCheck: RequestGuiRefresh(3, 0); return true;
        // Ticking the box starts with the ratio rule, 1, and unticking stores 0. This case and the
        // two radios break instead of returning, to reach the shared refresh below.
        case VideoAutoBitrateCheck: SetPrefInt("overall.video.autoBitrate", IsChecked(id) ? 1 : 0); break;
        case VideoRatioRadio: SetPrefInt("overall.video.autoBitrate", 1); break;
        case VideoTargetSizeRadio: SetPrefInt("overall.video.autoBitrate", 2); break;
        default: return false;
    }
    // The value box shows the new rate kind even when it was typed in last.
    EditMarker() = {hwnd, id};
    OnUpdate();
    return true;
}

CDialogWindow* CDlgVideoOption::CreateSubTab(int index, WindowHandle tabControl) {
    // A negative index asks for the whole strip: it is filled with titles, and the tab of the
    // encoder in effect is opened. Any other index only creates the page for that tab.
    if (index < 0) {
        std::vector<std::string> titles = {GuiText("summary")};
        for (int n = 0; n < static_cast<int>(std::size(kStripLabels)); ++n)
            titles.emplace_back(n == kImageSequencerLabel ? GuiText(kStripLabels[n]) : kStripLabels[n]);
        index = StripIndexOfEncoder(GetCodecId(CodecKindVideoEncoder, -1, GetCurrentTask()));
        // If the strip cannot be filled, no page is created for it.
        if (!FillTabStrip(tabControl, titles, index)) return nullptr;
    }
    return CreateVideoEncoderPage(index);
}

COptionTab* CreateVideoEncoderPage(int index) {
    // Index 0 and any number without a case fall to the summary page. A failed allocation gives
    // null instead of an exception, so the result needs a test before use.
    switch (index) {
        case 1: return new (std::nothrow) CDlgX264;
        case 2: return new (std::nothrow) CDlgCuda;
        case 3: return new (std::nothrow) CDlgIntelEnc;
        case 4: return new (std::nothrow) CDlgJMEnc;
        case 5: return new (std::nothrow) CDlgXvid;
        case 6: return new (std::nothrow) CDlgVPXEncoder;
        case 7: return new (std::nothrow) CDlgFFmpeg;
        case 8: return new (std::nothrow) CDlgVfw;
        case 9: return new (std::nothrow) CDlgImageSeq;
        case 10: return new (std::nothrow) CDlgMEncoder;
        default: return new (std::nothrow) CDlgSummary;
    }
}
