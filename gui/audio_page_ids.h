// Numeric ids of the audio side's templates: the audio tab, the sound pages
// and the audio encoder pages, with the controls their code addresses. The
// encoder pages share one id space per page; the ids are those the pages were
// designed with.
#pragma once

enum AudioDialogId : int {
    DialogAudio = 109,
    DialogSound = 310,
    DialogAudioCfg = 306,
    DialogLameMp3 = 102,
    DialogFaac = 103,
    DialogVorbis = 105,
    DialogAacPlus = 145,
    DialogGenericAudio = 149,
    DialogFlac = 151,
    DialogWavPack = 153,
    DialogApe = 154,
    DialogHelixMp3 = 202,
    Dialog3gpp = 203,
    DialogFfmpegAudio = 204,
    DialogAmr = 205,
    DialogAls = 229,
    DialogPcm = 230,
    DialogNeroAac = 232,
    DialogNullAudio = 239,
    DialogFraunhofer = 298,
    DialogMusePack = 299,
    DialogSpeex = 300,
};

// Controls of the audio tab.
enum AudioTabControlId : int {
    AudioEnabledCheck = 1164,
    AudioStreamList = 1157,
    AudioExternalFileEdit = 1273,
    AudioExternalFileCheck = 1132,
    AudioFormatList = 1062,
    AudioCopyCheck = 1165,
    AudioEncoderList = 1072,
    AudioEncoderButton = 1137,
    AudioAutoEncoderCheck = 1233,
    AudioSourceList = 1074,
    AudioSourceButton = 1103,
    AudioAutoSourceCheck = 1232,
    AudioSampleRateCombo = 1067,
    AudioResampleButton = 1138,
    AudioNoUpsampleCheck = 1166,
    AudioDualCheck = 1287,
    AudioReplayGainCheck = 1288,
};

// Controls of the sound page and its second layout.
enum SoundControlId : int {
    SoundChannelsList = 1067,
    SoundMappingCheck = 1066,
    SoundOutputCountList = 1282,
    SoundOutputChannelList = 1069,
    SoundSourceChannelList = 1070,
    SoundGainTrackBar = 1084,
    SoundGainCheck = 1288,
    SoundGainEdit = 1068,
    SoundNormalizeList = 1131,
    SoundDelayEdit = 1097,       // the sound page: the first track's delay
    SoundStreamList = 1157,      // the second layout
    SoundChannelDelayEdit = 1090,  // the second layout: every channel's delay
};

// Controls of the audio encoder pages. Each page is its own id space, so one
// id may serve different roles on different pages.
enum AudioEncoderPageControlId : int {
    // the rate pair and the controls many pages share
    RateTrackBar = 1052,
    RateEdit = 1051,
    WideTrackBar = 1084,
    KbpsLabel = 1013,
    LowestLabel = 1009,
    HighestLabel = 1010,
    QualityRadio = 1050,
    AverageBitrateRadio = 1049,
    Mpeg2Radio = 1054,
    Mpeg4Radio = 1055,
    FirstList = 1072,
    SecondList = 1073,
    ContainerList = 1166,
    StereoList = 1048,
    FirstCheck = 1066,
    SecondCheck = 1067,
    FirstRadio = 1112,
    SecondRadio = 1113,
    // LAME
    LamePresetList = 1109,
    LameRateTrackBar = 1004,
    LameRateEdit = 1007,
    LameModeList = 1046,
    LameRateCaption = 1051,
    LameKbpsLabel = 1014,
    // Nero
    NeroModeList = 1073,
    NeroHintCheck = 1101,
    NeroProfileCheck = 1088,
    // AAC+
    AacPlusPathEdit = 1233,
    AacPlusBrowseButton = 1078,
    // Helix
    VbrRadio = 1098,
    CbrRadio = 1099,
    // Speex: the second pair sets the encoder's effort
    SpeexEffortTrackBar = 1006,
    SpeexEffortEdit = 1017,
    SpeexDenoiseCheck = 1132,
    SpeexAgcCheck = 1131,
    SpeexDtxCheck = 1133,
    SpeexVadCheck = 1135,
    // AMR
    AmrNarrowList = 1051,
    AmrWideList = 1052,
    AmrNarrowRadio = 1112,
    AmrWideRadio = 1113,
    // WavPack
    WavPackCorrectionCheck = 1094,
    WavPackBestCheck = 1093,
    // FLAC
    FlacLevelEdit = 1101,
    // Monkey's Audio
    ApeLevelList = 1084,
    // ALS
    AlsStereoCheck = 1160,
    AlsLtpCheck = 1101,
    // command-line encoder
    CliCommandEdit = 1090,
    CliExtensionEdit = 1070,
    // the placeholder page
    NullSettingsButton = 1103,
};
