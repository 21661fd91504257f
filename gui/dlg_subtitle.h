// CDlgSubtitle: option page 9 (dialog 285), subtitles rendered into the
// output: renderer, stream, language, text encoding, size, position, outline,
// blur, the font (picked by name, stored as its file) and the subtitle file,
// one for all tasks or the current task's own.
#pragma once

#include "gui/option_tab.h"

#include <string>

enum SubtitlePageId : int {
    DialogSubtitle = 285,
    SubtitleModeList = 1072,
    SubtitleLanguageCombo = 1069,
    SubtitleScaleTrackBar = 1128,
    SubtitleStreamEdit = 1230,
    SubtitleEncodingList = 1283,
    SubtitlePositionTrackBar = 1084,
    SubtitleOutlineTrackBar = 1088,
    SubtitleBlurTrackBar = 1089,
    SubtitleFontCombo = 1228,
    SubtitleFileEdit = 1156,
    SubtitleFileButton = 1078,
    SubtitleAdvancedButton = 1229,
    SubtitleGlobalCheck = 1066,
};

class CDlgSubtitle final : public COptionTab {
public:
    CDlgSubtitle();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;

    // Stores a subtitle file as the field's text would be: the global file
    // with "_global" ticked, else the current task's own (an empty text
    // removes it), never a running task's. False when nothing was stored.
    bool StoreSubtitleFile(const std::string& path);

private:
    void SelectFont(const std::string& name);

    // The font file whose name the combo shows: the lookup runs when the preference changes.
    std::string shownFont_;
};

// "en,eng English" -> "en,eng": a language item up to its first blank.
std::string LanguageCode(const std::string& item);
