/*
 * Keeps the audio option page in step with the preferences and the current task. Controls in the
 * binding table map to a preference each, while the rate box, stream list, external-file box and
 * dual-audio check are filled and stored by hand. OnUpdate carries state to the controls; the
 * selection, edit and command handlers carry it back to preferences or the task, and the first two
 * then request a refresh. The page brackets its own writes with ++updating and --updating, and the
 * box named by EditMarker is left alone so that a refresh cannot overwrite typing.
 */
#include "gui/dlg_audio.h"

#include "core/engine/codec_queries.h"
#include "core/engine/web_urls.h"
#include "core/job/muxer.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/audio_choices.h"
#include "gui/audio_encoder_pages.h"
#include "gui/audio_page_ids.h"
#include "gui/control_access.h"
#include "gui/current_task.h"
#include "gui/dlg_summary.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"
#include "gui/refresh_request.h"
#include "gui/startup_state.h"
#include "gui/stream_list.h"
#include "gui/tab_strip.h"
#include "gui/web_links.h"
#include "kzcommon/value_utils.h"

#include <wx/msgdlg.h>

#include <new>

namespace {

// The empty last row has id 0, which ends the loop in OnUpdate, so new rows go before it. Each row
// except the audio switch is also enabled and disabled with that switch; a control with narrower
// rules is adjusted after the loop.
ControlBinding g_bindings[] = {
    {.id = AudioEnabledCheck, .key = "overall.audio.enabled"},
    {.id = AudioSourceList, .key = "overall.audio.source"},
    {.id = AudioEncoderList, .key = "overall.audio.encoder"},
    {.id = AudioCopyCheck, .key = "overall.audio.copy"},
    {.id = AudioFormatList, .key = "overall.audio.format"},
    {.id = AudioAutoSourceCheck, .key = "overall.audio.autoSource"},
    {.id = AudioAutoEncoderCheck, .key = "overall.audio.autoEncoder"},
    {.id = AudioNoUpsampleCheck, .key = "audiofilter.resample.downSamplingOnly"},
    {.id = AudioReplayGainCheck, .key = "overall.audio.replayGain"},
    {},
};

constexpr const char* kFormatKey = "overall.audio.format";
constexpr const char* kEncoderKey = "overall.audio.encoder";
constexpr const char* kRateKey = "audiofilter.resample.samplerate";
// Refresh delay after typing; list selections pass 0 instead.
constexpr int kTypedTextTicks = 6;
// Strip indices: encoder type + 1.
constexpr int kNeroPage = AudioEncoderNeroAac + 1, kFraunhoferPage = AudioEncoderFraunhoferMp3 + 1;

// The encoder a job would use for the current task.
int JobAudioEncoder() { return GetCodecId(CodecKindAudioEncoder, -1, GetCurrentTask()); }

// The maker's download page of an encoder that is not installed, once a run.
void OfferDownload(const char* pathKey, const char* page, bool& offered) {
    // The flag is set only when the page is opened. A tool found now leaves it clear, so the offer
    // can still come later in the run if the path stops leading to the tool.
    if (offered || ToolExists(GetPrefString(pathKey))) return;
    offered = true;
    OpenInBrowser(GetSiteBase() + "dl/" + page + TheStartup().languageSuffix + ".html");
}

}  // namespace

CDlgAudio::CDlgAudio() {
    templateId = DialogAudio;
    title = "audio";
}

ControlBinding* CDlgAudio::GetBindings() { return g_bindings; }

// "original" must be item 0, because ShowRate selects index 0 when the stored rate is 0.
void CDlgAudio::FillSampleRates() {
    WindowHandle box = GetItem(AudioSampleRateCombo);
    if (!box) return;
    ++updating;
    ClearItems(box);
    AddItemString(box, GuiText("original"));
    FillCombo(AudioSampleRateCombo, SampleRateItems(GetPrefString("overall.presets.samplerate")).c_str(), 0);
    --updating;
}

bool CDlgAudio::OnInit() {
    FillSampleRates();
    return true;
}

// Writes only when the user is not typing in this box and the text really differs, so a refresh
// with nothing new leaves the box untouched.
void CDlgAudio::SetTextUnlessEdited(int id, const char* text) {
    const EditMarkerState& marker = EditMarker();
    if ((marker.window == hwnd && marker.id == id) || GetItemText(id) == text) return;
    ++updating;
    SetItemText(id, text);
    --updating;
}

// A stored 44100 is shown as "44100 Hz", while 0 selects "original". That branch picks a list item
// instead of setting text, so it makes the typing test itself.
void CDlgAudio::ShowRate() {
    const int rate = GetPrefInt(kRateKey);
    if (rate) {
        SetTextUnlessEdited(AudioSampleRateCombo, (FormatInt(rate) + " Hz").c_str());
    } else if (EditMarker().window != hwnd || EditMarker().id != AudioSampleRateCombo) {
        ++updating;
        SetCurSel(AudioSampleRateCombo, 0);
        --updating;
    }
}

// Works from the general to the particular: the audio switch sets every control first, then the
// automatic and copy options take some away again. With audio and copy both on, for example, the
// format and rate boxes end up disabled. The task's controls come last because they also depend on
// the task's state.
void CDlgAudio::OnUpdate() {
    ShowRate();
    const bool on = GetPrefInt("overall.audio.enabled") != 0;
    for (const ControlBinding* row = g_bindings; row->id; ++row)
        if (row->id != AudioEnabledCheck) EnableItem(row->id, on);
    EnableItem(AudioSampleRateCombo, on);
    EnableItem(AudioStreamList, on);
    if (on) {
        if (GetPrefInt("overall.audio.autoSource")) EnableItem(AudioSourceList, false);
        if (GetPrefInt("overall.audio.copy")) {
            EnableItem(AudioSampleRateCombo, false);
            EnableItem(AudioFormatList, false);
        }
        if (GetPrefInt("overall.audio.autoEncoder")) EnableItem(AudioEncoderList, false);
    }
    UpdateTaskControls(on);
}

// The stream list and the external-file box are alternatives: the task's TaskUsesAudioFile flag
// decides which one is visible. Without a task the list is shown empty and the external-file check
// is disabled.
void CDlgAudio::UpdateTaskControls(bool audioOn) {
    Task* task = GetCurrentTask();
    WindowHandle streams = GetItem(AudioStreamList);
    if (!task) {
        EnableItem(AudioExternalFileCheck, false);
        ShowItem(AudioStreamList, true);
        ShowItem(AudioExternalFileEdit, false);
        ++updating;
        ClearItems(streams);
        --updating;
        return;
    }
    const bool external = (task->flags & TaskUsesAudioFile) != 0;
    // A task that runs reads its audio file: it is left alone.
    const bool active = TaskIsRunning(*task);
    EnableItem(AudioExternalFileCheck, !active);
    ++updating;
    SetCheck(AudioExternalFileCheck, external);
    --updating;
    ShowItem(AudioStreamList, !external);
    ShowItem(AudioExternalFileEdit, external);
    if (external) {
        SetTextUnlessEdited(AudioExternalFileEdit, task->audioFile.str());
        EnableItem(AudioExternalFileEdit, !active);
        return;
    }
    // With audio off the list is not refilled; OnUpdate has already disabled it.
    if (!audioOn) return;
    const int count = static_cast<int>(task->audioStreams.size());
    const int aid = GetPrefInt("overall.decoding.aid");
    ++updating;
    // The stored stream number may not fit this task. With two streams, a stored 3 or -1 selects
    // row 0, and the preference itself stays as it was.
    FillStreamList(streams, task->audioStreams, aid >= 0 && aid < count ? aid : 0);
    SetCheck(AudioDualCheck, GetPrefInt("overall.audio.inputTracks") > 1);
    --updating;
    EnableItem(AudioDualCheck, count > 1);
    EnableItem(AudioSampleRateCombo, GetPrefInt("overall.audio.copy") == 0);
}

// A format the encoder can produce is kept. Otherwise the encoder's first format replaces it, and
// if the encoder has none (a negative result) the preference is left alone.
void CDlgAudio::FollowEncoderWithFormat() {
    const int encoder = GetPrefInt(kEncoderKey);
    const char* format = GetPrefEnumText(kFormatKey, -1);
    if (EncoderProducesFormat(encoder, format ? format : "")) return;
    if (const int first = FirstFormatOf(encoder); first >= 0) SetPrefInt(kFormatKey, first);
}

bool CDlgAudio::OnSelChanged(int id) {
    switch (id) {
        case AudioFormatList: {
            const char* text = GetPrefEnumText(kFormatKey, -1);
            const std::string format = text ? text : "";
            // In automatic mode the encoder preference follows the encoder a job would use. In
            // manual mode a mismatch is only reported: both choices stay, and format index 0 never
            // triggers the message.
            if (GetPrefInt("overall.audio.autoEncoder")) {
                if (const int chosen = JobAudioEncoder(); chosen >= 0) SetPrefInt(kEncoderKey, chosen);
            } else if (GetPrefInt(kFormatKey) > 0 && !EncoderProducesFormat(GetPrefInt(kEncoderKey), format)) {
                ShowMessageBox(hwnd, GuiText("format_unsupported"), "Information", wxOK | wxICON_INFORMATION);
            }
            const AacPlusChoice aac = AacPlusChoiceForFormat(format);
            // Some formats also imply an aacplus type and mode. A negative type means the format
            // implies neither, and both preferences are kept.
            if (aac.type >= 0) {
                SetPrefInt("audioenc.aacplus.type", aac.type);
                SetPrefInt("audioenc.aacplus.mode", aac.mode);
            }
            RequestGuiRefresh(3, 0);
            return true;
        }
        case AudioEncoderList:
            FollowEncoderWithFormat();
            RequestGuiRefresh(3, 0);
            return true;
        case AudioSampleRateCombo:
            // Takes the text of the chosen list item, then follows the same path as typed text.
            StoreEditText(id, GetComboText(id, GetCurSel(id)));
            RequestGuiRefresh(1, 0);
            return true;
        case AudioStreamList:
            SetPrefInt("overall.decoding.aid", GetCurSel(id));
            RequestGuiRefresh(1, 0);
            return true;
        default: return false;
    }
}

void CDlgAudio::StoreEditText(int id, const std::string& text) {
    if (id == AudioSampleRateCombo) {
        const int rate = SampleRateFromText(text);
        int32_t range[2] = {0, 0};
        GetPrefInfo(kRateKey, PrefInfoRange, range);
        // A rate outside the preference's own range is dropped and the old one stays, which
        // matters while a number is half typed. Should the query leave range at its zeros, only 0
        // passes.
        if (rate >= range[0] && rate <= range[1]) SetPrefInt(kRateKey, rate);
    } else if (id == AudioExternalFileEdit) {
        Task* task = GetCurrentTask();
        if (task && !TaskIsRunning(*task)) SetString(&task->audioFile, text.c_str());
    }
}

bool CDlgAudio::OnEditChanged(int id) {
    if (id != AudioSampleRateCombo && id != AudioExternalFileEdit) return false;
    StoreEditText(id, GetItemText(id));
    // The box being typed in keeps its text through the refreshes.
    EditMarker() = {hwnd, id};
    RequestGuiRefresh(1, kTypedTextTicks);
    return true;
}

// Clearing the check only drops the flag; the path stays in the task. If the file chooser is
// cancelled the flag is not set, and the OnUpdate call that follows in OnCommand puts the check
// box back to match the task.
void CDlgAudio::ChooseExternalFile() {
    Task* task = GetCurrentTask();
    if (!task || TaskIsRunning(*task)) return;
    if (!IsChecked(AudioExternalFileCheck)) {
        task->flags &= ~static_cast<uint32_t>(TaskUsesAudioFile);
        return;
    }
    FileChoice choice;
    choice.title = "Set external audio file";
    choice.filter = AudioFileFilter();
    std::string chosen;
    if (!ChooseFile(hwnd, choice, chosen)) return;
    // The queue went on while the dialog was open: the task may have started or left it.
    if (GetCurrentTask() != task || TaskIsRunning(*task)) return;
    SetString(&task->audioFile, chosen.c_str());
    task->flags |= TaskUsesAudioFile;
}

bool CDlgAudio::OnCommand(int id) {
    switch (id) {
        case AudioSourceButton: OpenLocalWebPage(WebUrlAudioSource, nullptr, "Audio Source", kBrowserWidth, kBrowserHeight); return true;
        case AudioEncoderButton: OpenLocalWebPage(WebUrlAudioEncoder, nullptr, "Audio Encoder", kBrowserWidth, kBrowserHeight); return true;
        case AudioResampleButton: OpenSettingsPage("audiofilter.resample"); return true;
        case AudioDualCheck: {
            // Input and output track counts are set together: 2 and 2 when checked, 1 and 1
            // otherwise.
            const int tracks = IsChecked(AudioDualCheck) ? 2 : 1;
            SetPrefInt("overall.audio.inputTracks", tracks);
            SetPrefInt("overall.audio.outputTracks", tracks);
            return true;
        }
        case AudioExternalFileCheck:
            ChooseExternalFile();
            OnUpdate();
            return true;
        default: return false;
    }
}

// A negative index asks for the strip to be filled and the page of the job's encoder to be chosen;
// 0 is the summary, and n + 1 is encoder n, so tab 3 stands for encoder 2. Picking an encoder tab
// also makes it the chosen encoder, unless a task is encoding or the encoder is automatic; then
// the page is merely shown.
CDialogWindow* CDlgAudio::CreateSubTab(int index, WindowHandle tabControl) {
    if (index < 0) {
        std::vector<std::string> titles = {GuiText("summary")};
        for (int n = 0;; ++n) {
            const char* item = GetPrefEnumText(kEncoderKey, n);
            if (!item || !*item) break;
            titles.emplace_back(item);
        }
        // A result of -1 becomes 0, the summary. If the strip cannot be filled, index stays
        // negative and the summary is made as well.
        const int chosen = JobAudioEncoder() + 1;
        if (FillTabStrip(tabControl, titles, chosen)) index = chosen;
    } else if (index >= 1 && GetTaskState(nullptr) != TaskState::Encoding && !GetPrefInt("overall.audio.autoEncoder")) {
        SetPrefInt(kEncoderKey, index - 1);
        FollowEncoderWithFormat();
        UpdateControls();
    }
    if (index < 1) return new (std::nothrow) CDlgSummary;
    static bool neroOffered = false, fraunhoferOffered = false;
    if (index == kNeroPage) OfferDownload("audioenc.nero.path", "neroaac", neroOffered);
    if (index == kFraunhoferPage) OfferDownload("audioenc.fraunhofer.path", "fraunhofer", fraunhoferOffered);
    return CreateAudioEncoderPage(index);
}
