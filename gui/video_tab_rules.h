// What the video tab decides from the preferences, apart from its window:
// which rate value its value box shows, what a new format or encoder brings
// along, which settings page a button opens and which sub-page fits an encoder.
#pragma once

// One kind of rate value the tab's value box can show and edit.
struct RateKind {
    const char* textKey;  // string-table key of its entry in the rate-kind list
    const char* prefKey;  // the preference shown and edited
    const char* unit;     // the unit text beside the box; "" for none
    const char* values;   // the values offered, separated by '|'
};

// The row for entry 0 to 3 of the rate-kind list (another entry counts as 0):
// entry 0 follows the rate mode (1 is quality mode) and "overall.video.autoBitrate".
const RateKind& RateKindFor(int entry, int mode, int autoBitrate);

// What choosing a video format also sets; -1 leaves that preference.
struct FormatCompanions {
    int audioFormat = -1;
    int container = -1;
};
FormatCompanions CompanionsOfFormat(int format);

// What choosing a video encoder also sets; -1 leaves that preference.
struct EncoderCompanions {
    int videoFormat = -1;
    int container = -1;
};
EncoderCompanions CompanionsOfEncoder(int encoder);

// The page the Windows Media buttons open, below the local web interface.
constexpr const char* kWindowsMediaPage = "wmcfg/";

// The settings subtree of the source button by "overall.video.source".
const char* SourceSettingsKey(int source);
// The subtree of the format button by "overall.video.format", kWindowsMediaPage,
// or null: then the button acts as the encoder button.
const char* FormatSettingsKey(int format);
// The subtree of the encoder button by "overall.video.encoder",
// kWindowsMediaPage, or null: nothing to open.
const char* EncoderSettingsKey(int encoder);

// The sub-page strip index that belongs to a video encoder type: 0, the
// summary, for encoders without a page of their own.
int StripIndexOfEncoder(int encoder);
