// Numeric ids of the video tab and the video encoder pages: their dialog
// templates and the controls their code addresses, with the numbers the
// pages were designed with.
#pragma once

enum VideoDialogId : int {
    DialogVideoOption = 107,
    DialogXvid = 301,
    DialogX264 = 302,
    DialogMEncoder = 303,
    DialogCuda = 312,
    DialogVfw = 313,
    DialogFFmpegVideo = 316,
    DialogJm = 317,
    DialogImageSeq = 329,
    DialogIntel = 330,
    DialogVpx = 333,
};

// Controls of the video tab.
enum VideoTabControlId : int {
    VideoRateValueBox = 1008,
    VideoRateUnitText = 1013,
    VideoFormatList = 1021,
    VideoEncoderList = 1072,
    VideoModeList = 1073,
    VideoSourceList = 1074,
    VideoStreamList = 1075,
    VideoRateKindList = 1076,
    VideoSourceButton = 1104,
    VideoFormatButton = 1105,
    VideoRateModeButton = 1106,
    VideoEnabledCheck = 1164,
    VideoCopyCheck = 1165,
    VideoAutoEncoderCheck = 1166,
    VideoRatioRadio = 1167,
    VideoTargetSizeRadio = 1169,
    VideoEncoderButton = 1218,
    VideoAutoSourceCheck = 1232,
    VideoAutoBitrateCheck = 1307,
};

// Controls of the encoder pages that their code addresses; one number may
// mean different controls on different pages.
enum VideoPageControlId : int {
    PageQualityList = 1050,
    PageCheck1066 = 1066,
    PageFfmpegAddButton = 1065,
    PageJmOpenButton = 1077,
    PageJmBrowseButton = 1078,
    PageLevelBox = 1084,
    PageProfileList = 1088,
    PageOptionsEdit = 1090,
    PagePresetControl = 1109,
    PageVfwCodecList = 1072,
    PageVfwExtensionCombo = 1073,
    PageFfmpegGopCombo = 1072,
    PageXvidCartoonCheck = 1160,
    PageXvidQpelCheck = 1161,
    PageXvidGmcCheck = 1162,
    PageBFramesCombo = 1258,
    PageAdvancedButton = 1259,
    PageSubqCombo = 1261,
    PageMotionSearchList = 1262,
    PageMotionRangeTrack = 1263,
    PageBAdaptList = 1264,
    PageX264MinGopCombo = 1266,
    PageX264MaxGopCombo = 1267,
    PageVpxKeyintCombo = 1304,
};
