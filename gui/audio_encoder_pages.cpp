// The encoder pages' binding tables and rate rules, and the strip's page factory.
#include "gui/audio_encoder_pages.h"

#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "gui/audio_page_ids.h"

#include <new>

namespace {

// The two rate rows have no key here. ApplyRateRule fills it in on the page's own copy of the
// rows, so this table stays constant.
constexpr ControlBinding kLameRows[] = {
    {.id = LamePresetList, .key = "audioenc.lame.preset"},
    {.id = LameRateTrackBar},
    {.id = LameRateEdit},
    {.id = LameModeList, .key = "audioenc.lame.mode"},
    {.id = StereoList, .key = "audioenc.lame.stereo"},
};
// The mode key is also the key of LameModeList, so the user's pick there decides what the rate
// pair edits: item 0 the quality, any other item the bitrate.
constexpr RatePairRule kLameRule = {.trackBar = LameRateTrackBar, .editBox = LameRateEdit,
                                    .modeKey = "audioenc.lame.mode", .qualityKey = "audioenc.lame.quality",
                                    .bitrateKey = "audioenc.lame.bitrate", .qualityPage = 1, .bitratePage = 16};

// Both radio buttons share one key, and .value is what each of them stands for. As that key is
// also the rule's mode key, QualityRadio (0) puts the rate pair on the quality and
// AverageBitrateRadio (1) on the bitrate.
constexpr ControlBinding kVorbisRows[] = {
    {.id = RateTrackBar},
    {.id = RateEdit},
    {.id = QualityRadio, .key = "audioenc.vorbis.mode", .value = 0},
    {.id = AverageBitrateRadio, .key = "audioenc.vorbis.mode", .value = 1},
};
// One page step is 10 on the quality scale and 16 on the bitrate scale. Naming KbpsLabel lets the
// base class hide the unit in quality mode without an OnUpdate here.
constexpr RatePairRule kVorbisRule = {.trackBar = RateTrackBar, .editBox = RateEdit,
                                      .modeKey = "audioenc.vorbis.mode", .qualityKey = "audioenc.vorbis.quality",
                                      .bitrateKey = "audioenc.vorbis.bitrate", .qualityPage = 10, .bitratePage = 16,
                                      .unitLabel = KbpsLabel};

constexpr ControlBinding kNeroRows[] = {
    {.id = WideTrackBar},
    {.id = RateEdit},
    {.id = NeroModeList, .key = "audioenc.nero.mode"},
    {.id = NeroHintCheck, .key = "audioenc.nero.hint"},
    {.id = NeroProfileCheck, .key = "audioenc.nero.autoProfile"},
};
// The mode comes from a list here, so every item other than 0 edits the bitrate.
constexpr RatePairRule kNeroRule = {.trackBar = WideTrackBar, .editBox = RateEdit,
                                    .modeKey = "audioenc.nero.mode", .qualityKey = "audioenc.nero.quality",
                                    .bitrateKey = "audioenc.nero.bitrate", .qualityPage = 1, .bitratePage = 16,
                                    .unitLabel = KbpsLabel};

// Holds two independent radio pairs, one on the version key and one on the mode key. Only the mode
// pair affects the rate controls.
constexpr ControlBinding kFaacRows[] = {
    {.id = RateTrackBar},
    {.id = RateEdit},
    {.id = FirstList, .key = "audioenc.faac.object"},
    {.id = Mpeg2Radio, .key = "audioenc.faac.version", .value = 0},
    {.id = Mpeg4Radio, .key = "audioenc.faac.version", .value = 1},
    {.id = QualityRadio, .key = "audioenc.faac.mode", .value = 0},
    {.id = AverageBitrateRadio, .key = "audioenc.faac.mode", .value = 1},
    {.id = ContainerList, .key = "audioenc.faac.container"},
};
// The track bar spans the chosen key's range: 10 to 500 for the quality, 16 to 256 kbit/s.
constexpr RatePairRule kFaacRule = {.trackBar = RateTrackBar, .editBox = RateEdit,
                                    .modeKey = "audioenc.faac.mode", .qualityKey = "audioenc.faac.quality",
                                    .bitrateKey = "audioenc.faac.bitrate", .qualityPage = 50, .bitratePage = 8};

// There is no rate rule, so both rate rows name the bitrate key themselves. CDlgAACPlus::OnUpdate
// may rewrite the mode and type keys shown by FirstList and SecondList to suit the bitrate, and
// the browse button stores its result under the path key of the last row.
constexpr ControlBinding kAacPlusRows[] = {
    {.id = RateTrackBar, .key = "audioenc.aacplus.bitrate"},
    {.id = RateEdit, .key = "audioenc.aacplus.bitrate"},
    {.id = FirstList, .key = "audioenc.aacplus.mode"},
    {.id = SecondList, .key = "audioenc.aacplus.type"},
    {.id = FirstCheck, .key = "audioenc.aacplus.v1"},
    {.id = Mpeg2Radio, .key = "audioenc.aacplus.version", .value = 0},
    {.id = Mpeg4Radio, .key = "audioenc.aacplus.version", .value = 1},
    {.id = AacPlusPathEdit, .key = "audioenc.aacplus.path"},
};

// The track bar and the edit box share one key, which makes them two views of the same bitrate.
constexpr ControlBinding k3gppRows[] = {
    {.id = FirstCheck, .key = "audioenc.aac3gpp.ps"},
    {.id = WideTrackBar, .key = "audioenc.aac3gpp.bitrate"},
    {.id = RateEdit, .key = "audioenc.aac3gpp.bitrate"},
    {.id = ContainerList, .key = "audioenc.aac3gpp.container"},
};

// The values have to agree with the rule below: VBR is 0 and so edits the quality, CBR is 1 and
// edits the bitrate.
constexpr ControlBinding kHelixRows[] = {
    {.id = RateTrackBar},
    {.id = RateEdit},
    {.id = StereoList, .key = "audioenc.helixmp3.stereo"},
    {.id = VbrRadio, .key = "audioenc.helixmp3.mode", .value = 0},
    {.id = CbrRadio, .key = "audioenc.helixmp3.mode", .value = 1},
};
constexpr RatePairRule kHelixRule = {.trackBar = RateTrackBar, .editBox = RateEdit,
                                     .modeKey = "audioenc.helixmp3.mode", .qualityKey = "audioenc.helixmp3.quality",
                                     .bitrateKey = "audioenc.helixmp3.bitrate", .qualityPage = 10,
                                     .bitratePage = 16, .unitLabel = KbpsLabel};

// The mode does not re-key the rate pair here. CDlgFIIS::OnUpdate only enables the pair in mode 0
// and disables it otherwise, so the bitrate is kept while another mode is chosen.
constexpr ControlBinding kFraunhoferRows[] = {
    {.id = RateTrackBar, .key = "audioenc.fraunhofer.bitrate"},
    {.id = RateEdit, .key = "audioenc.fraunhofer.bitrate"},
    {.id = FirstList, .key = "audioenc.fraunhofer.mode"},
};

constexpr ControlBinding kMusePackRows[] = {
    {.id = FirstList, .key = "audioenc.musepack.profile"},
};

// Has two track bar and edit box pairs. The first is re-keyed by kSpeexRule, while the effort pair
// stays on its own key in every mode.
constexpr ControlBinding kSpeexRows[] = {
    {.id = RateTrackBar},
    {.id = RateEdit},
    {.id = FirstList, .key = "audioenc.speex.mode"},
    {.id = SecondList, .key = "audioenc.speex.bandwidth"},
    {.id = SpeexEffortTrackBar, .key = "audioenc.speex.aq"},
    {.id = SpeexEffortEdit, .key = "audioenc.speex.aq"},
    {.id = SpeexDenoiseCheck, .key = "audioenc.speex.denoise"},
    {.id = SpeexAgcCheck, .key = "audioenc.speex.agc"},
    {.id = SpeexDtxCheck, .key = "audioenc.speex.dtx"},
    {.id = SpeexVadCheck, .key = "audioenc.speex.vad"},
};
constexpr RatePairRule kSpeexRule = {.trackBar = RateTrackBar, .editBox = RateEdit,
                                     .modeKey = "audioenc.speex.mode", .qualityKey = "audioenc.speex.quality",
                                     .bitrateKey = "audioenc.speex.bitrate", .qualityPage = 1, .bitratePage = 8,
                                     .unitLabel = KbpsLabel};

// Each codec has its own mode key and list, so switching the codec does not overwrite the other
// one's mode. CDlgAMR::OnUpdate enables the list that applies, and CDlgAMR::OnCommand reacts to
// the two radio buttons.
constexpr ControlBinding kAmrRows[] = {
    {.id = AmrNarrowList, .key = "audioenc.amr.modenb"},
    {.id = AmrWideList, .key = "audioenc.amr.modewb"},
    {.id = FirstCheck, .key = "audioenc.amr.dtx"},
    {.id = AmrNarrowRadio, .key = "audioenc.amr.codec", .value = 0},
    {.id = AmrWideRadio, .key = "audioenc.amr.codec", .value = 1},
};

constexpr ControlBinding kFfmpegRows[] = {
    {.id = WideTrackBar, .key = "audioenc.ffmpeg.bitrate"},
    {.id = RateEdit, .key = "audioenc.ffmpeg.bitrate"},
};

// FirstCheck holds the hybrid switch that CDlgWavPack::OnUpdate reads to enable the rate pair and
// the correction box. WavPackBestCheck is not tied to it.
constexpr ControlBinding kWavPackRows[] = {
    {.id = FirstCheck, .key = "audioenc.wavpack.hybrid"},
    {.id = WideTrackBar, .key = "audioenc.wavpack.bitrate"},
    {.id = RateEdit, .key = "audioenc.wavpack.bitrate"},
    {.id = WavPackCorrectionCheck, .key = "audioenc.wavpack.correction"},
    {.id = WavPackBestCheck, .key = "audioenc.wavpack.best"},
};

// The track bar and its edit box set a level here, not a bitrate, and no rule is involved.
constexpr ControlBinding kFlacRows[] = {
    {.id = WideTrackBar, .key = "audioenc.flac.level"},
    {.id = FlacLevelEdit, .key = "audioenc.flac.level"},
    {.id = FirstCheck, .key = "audioenc.flac.exhaustive"},
};

constexpr ControlBinding kApeRows[] = {
    {.id = ApeLevelList, .key = "audioenc.ape.level"},
};

constexpr ControlBinding kAlsRows[] = {
    {.id = FirstCheck, .key = "audioenc.als.adaptive"},
    {.id = AlsStereoCheck, .key = "audioenc.als.dualStereo"},
    {.id = AlsLtpCheck, .key = "audioenc.als.ltp"},
    {.id = FirstList, .key = "audioenc.als.rlsmls"},
};

constexpr ControlBinding kPcmRows[] = {
    {.id = FirstRadio, .key = "audioenc.pcm.format", .value = 0},
    {.id = SecondRadio, .key = "audioenc.pcm.format", .value = 1},
    {.id = FirstCheck, .key = "audioenc.pcm.separate"},
};

constexpr ControlBinding kGenericRows[] = {
    {.id = FirstCheck, .key = "audioenc.cli.stdin"},
    {.id = SecondCheck, .key = "audioenc.cli.pcm"},
    {.id = CliCommandEdit, .key = "audioenc.cli.command"},
    {.id = CliExtensionEdit, .key = "audioenc.cli.fileext"},
};

}  // namespace

// The base class copies the rows but keeps only the address of the rule, so a rule has to outlive
// every page using it, as these namespace-scope constants do. Pages that pass no rule get a null
// one, and their rows are never re-keyed.
CDlgLameMP3::CDlgLameMP3() : CAudioEncoderPage(DialogLameMp3, "LAME MP3", kLameRows, &kLameRule) {}
CDlgVorbis::CDlgVorbis() : CAudioEncoderPage(DialogVorbis, "Vorbis", kVorbisRows, &kVorbisRule) {}
CDlgNeroRefEnc::CDlgNeroRefEnc() : CAudioEncoderPage(DialogNeroAac, "Nero", kNeroRows, &kNeroRule) {}
CDlgFaac::CDlgFaac() : CAudioEncoderPage(DialogFaac, "FAAC", kFaacRows, &kFaacRule) {}
CDlgAACPlus::CDlgAACPlus() : CAudioEncoderPage(DialogAacPlus, "CT AAC+", kAacPlusRows) {}
CDlg3GPP::CDlg3GPP() : CAudioEncoderPage(Dialog3gpp, "3GPP AAC+", k3gppRows) {}
CDlgHelixMP3::CDlgHelixMP3() : CAudioEncoderPage(DialogHelixMp3, "Helix MP3", kHelixRows, &kHelixRule) {}
CDlgFIIS::CDlgFIIS() : CAudioEncoderPage(DialogFraunhofer, "Fraunhofer MP3", kFraunhoferRows) {}
CDlgMusePack::CDlgMusePack() : CAudioEncoderPage(DialogMusePack, "MusePack", kMusePackRows) {}
CDlgSpeex::CDlgSpeex() : CAudioEncoderPage(DialogSpeex, "Speex", kSpeexRows, &kSpeexRule) {}
CDlgAMR::CDlgAMR() : CAudioEncoderPage(DialogAmr, "AMR", kAmrRows) {}
CDlgFFMPEG::CDlgFFMPEG() : CAudioEncoderPage(DialogFfmpegAudio, "FFMPEG", kFfmpegRows) {}
CDlgWavPack::CDlgWavPack() : CAudioEncoderPage(DialogWavPack, "WavPack", kWavPackRows) {}
CDlgFlac::CDlgFlac() : CAudioEncoderPage(DialogFlac, "FLAC", kFlacRows) {}
CDlgApe::CDlgApe() : CAudioEncoderPage(DialogApe, "APE", kApeRows) {}
CDlgAls::CDlgAls() : CAudioEncoderPage(DialogAls, "ALS", kAlsRows) {}
CDlgPcm::CDlgPcm() : CAudioEncoderPage(DialogPcm, "PCM", kPcmRows) {}
CDlgGeneric::CDlgGeneric() : CAudioEncoderPage(DialogGenericAudio, "CLI", kGenericRows) {}

CDlgNull::CDlgNull(int encoder) : encoder_(encoder) {
    const char* item = GetPrefEnumText("overall.audio.encoder", encoder);
    // The text may be null, which a std::string must not be assigned from.
    caption_ = item ? item : "";
    templateId = DialogNullAudio;
    // caption_ has to be filled before this and left alone afterwards. As a member it lives as
    // long as the page, so the characters given to title remain valid.
    title = caption_.c_str();
}

COptionTab* CreateAudioEncoderPage(int stripIndex) {
    if (stripIndex < 1) return nullptr;
    // Index 1 is encoder type 0, the LAME page; index 2 is type 1, the Vorbis page.
    switch (stripIndex - 1) {
        // The nothrow form answers null when there is no memory for the page object, so a null
        // result does not always mean an index below 1.
        case AudioEncoderLame: return new (std::nothrow) CDlgLameMP3;
        case AudioEncoderVorbis: return new (std::nothrow) CDlgVorbis;
        case AudioEncoderNeroAac: return new (std::nothrow) CDlgNeroRefEnc;
        case AudioEncoderFaac: return new (std::nothrow) CDlgFaac;
        case AudioEncoderAacPlus: return new (std::nothrow) CDlgAACPlus;
        case AudioEncoder3gppAacPlus: return new (std::nothrow) CDlg3GPP;
        case AudioEncoderHelixMp3: return new (std::nothrow) CDlgHelixMP3;
        case AudioEncoderFraunhoferMp3: return new (std::nothrow) CDlgFIIS;
        case AudioEncoderMusePack: return new (std::nothrow) CDlgMusePack;
        case AudioEncoderSpeex: return new (std::nothrow) CDlgSpeex;
        case AudioEncoderAmr: return new (std::nothrow) CDlgAMR;
        case AudioEncoderFFmpeg: return new (std::nothrow) CDlgFFMPEG;
        case AudioEncoderWavPack: return new (std::nothrow) CDlgWavPack;
        case AudioEncoderFlac: return new (std::nothrow) CDlgFlac;
        case AudioEncoderApe: return new (std::nothrow) CDlgApe;
        case AudioEncoderAls: return new (std::nothrow) CDlgAls;
        case AudioEncoderPcm: return new (std::nothrow) CDlgPcm;
        case AudioEncoderCommandLine: return new (std::nothrow) CDlgGeneric;
        // Takes encoder types without a case above, and also any index past the last encoder. The
        // type is passed on because the page needs it for its caption and for the web page it
        // opens.
        default: return new (std::nothrow) CDlgNull(stripIndex - 1);
    }
}
