// What the encoder pages do beyond their binding tables.
#include "core/engine/web_urls.h"
#include "core/prefs/pref_access.h"
#include "gui/audio_choices.h"
#include "gui/audio_encoder_pages.h"
#include "gui/audio_page_ids.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/refresh_request.h"
#include "kzcommon/value_utils.h"

namespace {

constexpr size_t kPathLimit = 255;
constexpr int kNarrowBandRate = 8000, kWideBandRate = 16000;
constexpr int kMonoChannels = 1;  // "overall.audio.channels": both channels mixed into one

}  // namespace

// The base call comes first, as it re-keys the rate rows. Preset 0 leaves the settings to the
// user; any other preset disables these four controls.
ControlBinding* CDlgLameMP3::GetBindings() {
    ControlBinding* rows = CAudioEncoderPage::GetBindings();
    if (hwnd) {
        const bool custom = GetPrefInt("audioenc.lame.preset") == 0;
        for (int id : {LameRateTrackBar, LameRateEdit, LameModeList, StereoList}) EnableItem(id, custom);
    }
    return rows;
}

// kLameRule names no unit label, so the Kbps label is switched here, opposite to the two quality
// labels.
void CDlgLameMP3::OnUpdate() {
    const bool quality = QualityMode();
    ShowItem(LowestLabel, quality);
    ShowItem(HighestLabel, quality);
    ShowItem(LameKbpsLabel, !quality);
    SetItemText(LameRateCaption, GuiText(quality ? "quality" : "bitrate"));
}

// This page has no rate rule to set the page step, so it is set here.
bool CDlgAACPlus::OnInit() {
    SetTrackPage(RateTrackBar, 8);
    return true;
}

// Takes the bitrate from the track bar, not from the preference. Moving from 48 to 64 kbit/s with
// mode 3, for example, stores mode 1.
void CDlgAACPlus::OnUpdate() {
    const int kbps = GetTrackPosition(GetItem(RateTrackBar));
    int mode = GetPrefInt("audioenc.aacplus.mode"), type = GetPrefInt("audioenc.aacplus.type");
    FitAacPlusToBitrate(kbps, mode, type);
    // Each value is written only when the fit changed it.
    if (mode != GetPrefInt("audioenc.aacplus.mode")) SetPrefInt("audioenc.aacplus.mode", mode);
    if (type != GetPrefInt("audioenc.aacplus.type")) SetPrefInt("audioenc.aacplus.type", type);
}

bool CDlgAACPlus::OnCommand(int id) {
    if (id != AacPlusBrowseButton) return false;
    FileChoice choice;
    choice.title = "Set CT AAC+ codec location";
    choice.filter = "CT AAC+ Codec File (enc_aacplus.so)|enc_aacplus.so";
    choice.initial = std::string(GetPrefString("audioenc.aacplus.path")).substr(0, kPathLimit);
    std::string chosen;
    // Without a chosen file the stored path stays, but the click still counts as handled.
    if (!ChooseFile(hwnd, choice, chosen)) return true;
    SetPrefString("audioenc.aacplus.path", chosen.c_str());
    UpdateControls();
    return true;
}

void CDlgFIIS::OnUpdate() {
    const bool constantBitrate = GetPrefInt("audioenc.fraunhofer.mode") == 0;
    EnableItem(RateTrackBar, constantBitrate);
    EnableItem(RateEdit, constantBitrate);
}

// Exactly one of the two mode lists is enabled, following the codec.
void CDlgAMR::OnUpdate() {
    const bool wideBand = GetPrefInt("audioenc.amr.codec") != 0;
    EnableItem(AmrNarrowList, !wideBand);
    EnableItem(AmrWideList, wideBand);
}

// The radio buttons' own rows hold the codec key; this adds the matching sample rate, 8000 for
// narrow band and 16000 for wide band.
bool CDlgAMR::OnCommand(int id) {
    if (id != AmrNarrowRadio && id != AmrWideRadio) return false;
    // Both codecs take one channel: AMR-WB too gets both channels mixed, never one of them alone.
    SetPrefInt("audiofilter.resample.samplerate", id == AmrNarrowRadio ? kNarrowBandRate : kWideBandRate);
    SetPrefInt("overall.audio.channels", kMonoChannels);
    // The two keys just written are not among this page's rows, so a wider refresh is requested.
    RequestGuiRefresh(1, 0);
    return true;
}

bool CDlgFFMPEG::OnInit() {
    SetTrackPage(WideTrackBar, 64);
    return true;
}

void CDlgWavPack::OnUpdate() {
    const bool hybrid = GetPrefInt("audioenc.wavpack.hybrid") != 0;
    for (int id : {WideTrackBar, RateEdit, WavPackCorrectionCheck}) EnableItem(id, hybrid);
}

// Whatever button: the settings of this page's own encoder, which the strip
// shows even while the job would use another.
bool CDlgNull::OnClicked(int, int, WindowHandle) {
    // The encoder number is passed as text; the temporary string lives until the call returns.
    OpenLocalWebPage(WebUrlAudioEncoder, FormatInt(encoder_).c_str(), "Audio Encoder", kBrowserWidth, kBrowserHeight);
    return true;
}
