// Numeric ids of the program's resources: dialog templates, their controls,
// menus, accelerator tables and images. They are the ids the program's windows
// were designed with; other subsystems and the translations rely on them.
#pragma once

enum ResourceId : int {
    // images
    IconProgram = 106,
    ImageAdd = 184,
    ImageClear = 187,
    ImagePlay = 188,
    ImageSettings = 189,
    ImageRemove = 190,
    ImageStart = 192,
    ImageStop = 193,
    ImageDropBox = 241,
    ImagePause = 283,
    ImageWizard = 286,
    ImagePreviewPanel = 287,
    ImageClipVolume = 289,
    ImageClipPause = 290,
    ImageClipPlay = 291,
    ImageClipStop = 292,
    ImageClipScreenshot = 296,
    ImageClipBack = 306,
    ImageClipForward = 307,
    ImageDonate = 312,
    ImageRefreshNews = 314,
    ImageInfo = 319,
    // dialog templates
    DialogMain = 101,
    DialogPrompt = 293,
    DialogFileList = 251,      // the task list inside the main window
    DialogQueueManager = 325,  // the task list on its own, with buttons
    DialogSummary = 208,
    DialogPreview = 210,
    DialogPicture = 209,
    DialogEffects = 327,
    DialogScale = 328,
    DialogScreenshot = 319,
    DialogStack = 331,
    DialogDelogo = 320,
    DialogCropper = 211,
    DialogClipper = 284,
    // menus
    MenuFileList = 281,
    MenuMain = 110,
    MenuAdd = 287,
    MenuTray = 295,
    MenuPlay = 309,
    MenuRun = 316,
    MenuInfo = 318,
    MenuClear = 320,
    MenuDropBox = 327,
    MenuCrop = 328,
    // accelerator tables
    AcceleratorsMain = 112,
};

// Controls of the prompt dialog.
enum PromptControlId : int {
    PromptPersistCheck = 1243,
    PromptText = 1244,
    PromptErrorLink = 1245,
};

// The task list's control in both of its templates.
enum FileListControlId : int {
    FileListControl = 1096,
};

// The summary tree: the main window's information tree and the summary page's.
enum SummaryControlId : int {
    SummaryTree = 1087,
};

// Controls of the preview page.
enum PreviewControlId : int {
    PreviewRemoteCheck = 1066,
    PreviewModeCombo = 1073,
    PreviewIntervalCombo = 1074,
    PreviewQualityTrackBar = 1084,
    PreviewPanelId = 1122,
};

// Controls of the picture page.
enum PictureControlId : int {
    PictureScaleCheck = 1066,
    PictureDecreaseOnlyCheck = 1072,
    PictureAspectButton = 1122,
    PictureClipButton = 1124,
    PictureFrameRateCombo = 1127,
    PictureSizeCombo = 1128,
    PictureAspectCombo = 1134,
    PictureCropCombo = 1117,
    PictureCropPageButton = 1121,
    PictureAspectModeList = 1200,
    PictureGlobalCheck = 1201,
    PictureFrameRateCheck = 1202,
    PictureScalePageButton = 1210,
    PictureFrameRatePageButton = 1211,
    PictureCspButton = 1212,
    PictureCropperButton = 1268,
    PictureFilterStageList = 1292,
    PictureCspList = 1295,
};
