/*
 * Runs the option page for subtitles, whose simple controls are tied to preferences by a binding
 * table. The font and the subtitle file need code of their own: a font is shown by name but stored
 * as a file, and the file field shows either a global preference or the current task's text, as
 * the tick box decides. OnUpdate carries stored values to the controls and the change handlers
 * carry them back. The updating counter marks the page's own writes, so that the file field does
 * not store them as typed input.
 */
#include "gui/dlg_subtitle.h"

#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/owned_text.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/current_task.h"
#include "gui/file_list.h"
#include "gui/font_lookup.h"
#include "gui/gui_helpers.h"
#include "gui/refresh_request.h"

namespace {

// The language combo is bound here and also has change handlers below, which store just the code
// in front of the item's first blank.
ControlBinding g_bindings[] = {
    {.id = SubtitleModeList, .key = "overall.subtitle.mode"},
    {.id = SubtitleLanguageCombo, .key = "overall.subtitle.slang"},
    {.id = SubtitleScaleTrackBar, .key = "overall.subtitle.scale"},
    {.id = SubtitleStreamEdit, .key = "overall.subtitle.sid"},
    {.id = SubtitleEncodingList, .key = "overall.subtitle.encoding"},
    {.id = SubtitlePositionTrackBar, .key = "overall.subtitle.pos"},
    {.id = SubtitleOutlineTrackBar, .key = "overall.subtitle.outline"},
    {.id = SubtitleBlurTrackBar, .key = "overall.subtitle.blur"},
    {},
};

constexpr uint32_t kSubtitleCategory = 4;

// "Subtitle Files" with every subtitle extension, one entry per type, then all files.
std::string SubtitleFilter() {
    std::string all, each;
    for (int n = 0; n < kFileTypeCount; ++n) {
        const FileTypeInfo& type = GetFileTypeByIndex(n);
        // A type without an extension is skipped, since it would add a bare "*." pattern.
        if (type.category != kSubtitleCategory || !*type.extension) continue;
        const std::string pattern = std::string("*.") + type.extension;
        // For the extensions srt and ass, "all" becomes "*.srt;*.ass", while "each" gains a
        // "|description (srt)|*.srt" pair and then one for ass.
        all += (all.empty() ? "" : ";") + pattern;
        each += std::string("|") + type.description + " (" + type.extension + ")|" + pattern;
    }
    return "Subtitle Files|" + all + each + "|All Files|*";
}

}  // namespace

// Without a blank, find returns npos and substr keeps the whole text, so a bare code typed by hand
// passes unchanged.
std::string LanguageCode(const std::string& item) { return item.substr(0, item.find(' ')); }

CDlgSubtitle::CDlgSubtitle() {
    templateId = DialogSubtitle;
    title = "subtitle";
}

ControlBinding* CDlgSubtitle::GetBindings() { return g_bindings; }

bool CDlgSubtitle::OnInit() {
    const std::string fonts = ListFonts();
    if (!fonts.empty()) FillCombo(SubtitleFontCombo, fonts.c_str(), -1);
    FillCombo(SubtitleLanguageCombo, GetPrefString("overall.presets.langcode"), -1);
    // Comes after the combos are filled, because selecting the stored font needs its name in the
    // list.
    OnUpdate();
    return true;
}

void CDlgSubtitle::SelectFont(const std::string& name) {
    ++updating;
    SelectComboString(SubtitleFontCombo, name.c_str());
    --updating;
}

void CDlgSubtitle::OnUpdate() {
    Task* task = GetCurrentTask();
    const bool global = IsChecked(SubtitleGlobalCheck);
    const EditMarkerState& marker = EditMarker();
    // True while the file field of this very page is the one last marked as edited; its text is
    // then left to the user.
    const bool typing = marker.window == hwnd && marker.id == SubtitleFileEdit;
    std::string file;
    if (global) file = GetPrefString("overall.subtitle.file");
    else if (task) file = task->subtitle.str();
    if (!typing && GetItemText(SubtitleFileEdit) != file) {
        ++updating;
        SetItemText(SubtitleFileEdit, file.c_str());
        --updating;
    }
    // The global file can be edited without a task, but a task's own file only while that task is
    // not running. The file button wants a task in both cases, as its command handler does.
    const bool editable = global || (task && !TaskIsRunning(*task));
    EnableItem(SubtitleFileEdit, editable);
    EnableItem(SubtitleFileButton, task != nullptr && editable);

    const std::string font = GetPrefString("overall.subtitle.font");
    if (!font.empty()) {
        // Refreshes come often and a font lookup is needed only for a new value, so an unchanged
        // preference ends the update here.
        if (font == shownFont_) return;
        // Remembered before the lookup, so a font file for which no name is found is not searched
        // for again at each refresh.
        shownFont_ = font;
        const std::string name = FindFontName(font);
        if (!name.empty()) SelectFont(name);
    } else if (UsesChineseCodePage()) {
        const std::string chinese = DefaultChineseFontFile();
        const std::string name = chinese.empty() ? std::string() : FindFontName(chinese);
        if (!name.empty()) {
            // The default is stored only once its name is known; later refreshes then find a font
            // in the preference and stop at the comparison above.
            SetPrefString("overall.subtitle.font", chinese.c_str());
            shownFont_ = chinese;
            SelectFont(name);
        }
    }
}

bool CDlgSubtitle::StoreSubtitleFile(const std::string& path) {
    if (IsChecked(SubtitleGlobalCheck)) {
        SetPrefString("overall.subtitle.file", path.c_str());
        return true;
    }
    Task* task = GetCurrentTask();
    // A running job reads the text: replacing it would free what it reads.
    if (!task || TaskIsRunning(*task)) return false;
    // An empty path is passed as null, which is how the task's own subtitle is removed.
    SetString(&task->subtitle, path.empty() ? nullptr : path.c_str());
    return true;
}

bool CDlgSubtitle::OnSelChanged(int id) {
    switch (id) {
        case SubtitleLanguageCombo: {
            const std::string code = LanguageCode(GetComboText(id, -1));
            SetPrefString("overall.subtitle.slang", code.c_str());
            RequestGuiRefresh(1, 0);
            return true;
        }
        case SubtitleFontCombo: {
            const std::string file = FindFontFile(GetComboText(id, -1));
            // A name with no matching file leaves the stored font as it was, yet the event still
            // counts as handled.
            if (file.empty()) return true;
            SetPrefString("overall.subtitle.font", file.c_str());
            // Keeps the next OnUpdate from looking up the name of a font the combo already shows.
            shownFont_ = file;
            return true;
        }
        default: return false;
    }
}

bool CDlgSubtitle::OnEditChanged(int id) {
    switch (id) {
        case SubtitleLanguageCombo: {
            SetPrefString("overall.subtitle.slang", LanguageCode(GetItemText(id)).c_str());
            RequestGuiRefresh(1, 0);
            return true;
        }
        case SubtitleFileEdit:
            // OnUpdate fills this field too; without the test, the text it shows would be stored
            // again as if the user had typed it.
            if (!updating) StoreSubtitleFile(GetItemText(id));
            return true;
        default: return false;
    }
}

bool CDlgSubtitle::OnCommand(int id) {
    switch (id) {
        // The tick box changes both which file is shown and whether it can be edited, so the page
        // is refreshed at once.
        case SubtitleGlobalCheck: OnUpdate(); return true;
        case SubtitleFileButton: {
            if (!GetCurrentTask()) return true;
            FileChoice choice;
            choice.title = "Set subtitle file";
            choice.filter = SubtitleFilter();
            std::string chosen;
            if (!ChooseFile(hwnd, choice, chosen) || chosen.empty()) return true;
            // The field takes the chosen path only if it was stored, and the raised counter stops
            // that write from storing it a second time.
            if (StoreSubtitleFile(chosen)) {
                ++updating;
                SetItemText(SubtitleFileEdit, chosen.c_str());
                --updating;
            }
            return true;
        }
        case SubtitleAdvancedButton: OpenSettingsPage("overall.subtitle"); return true;
        default: return false;
    }
}
