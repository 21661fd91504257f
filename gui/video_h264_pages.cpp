// The pages of the H.264 encoders: x264, CUDA, Intel and the JM reference encoder.
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_levels.h"
#include "gui/video_resource_ids.h"
#include "kzcommon/file_utils.h"

#include <wx/ctrlsub.h>

#include <string>

namespace {

// The empty row ends the table, as its id is zero. The order matters: OnUpdate enters the table at
// a fixed index. The track bar and the edit share the range key, being two views of one number.
// The level box has no row, because its text must be converted on the way to and from the
// preference.
ControlBinding g_x264Bindings[] = {
    {.id = PageProfileList, .key = "videoenc.x264.profile"},
    {.id = PagePresetControl, .key = "videoenc.x264.preset"},
    {.id = 1091, .key = "videoenc.x264.tune"},
    {.id = PageX264MinGopCombo, .key = "videoenc.x264.keyint_min"},
    {.id = PageX264MaxGopCombo, .key = "videoenc.x264.keyint"},
    {.id = PageBFramesCombo, .key = "videoenc.x264.bframes"},
    {.id = 1265, .key = "videoenc.x264.frameref"},
    {.id = PageMotionSearchList, .key = "videoenc.x264.me"},
    {.id = PageSubqCombo, .key = "videoenc.x264.subq"},
    {.id = PageMotionRangeTrack, .key = "videoenc.x264.me_range"},
    {.id = PageOptionsEdit, .key = "videoenc.x264.me_range"},
    {.id = PageBAdaptList, .key = "videoenc.x264.b_adapt"},
    {},
};
// The rows from the motion search on follow the preset.
constexpr int kX264PresetRowsFrom = 7;

// A key's place is its menu number, and separators take a place too: OnMenuCommand reads id 60004
// as index 4, "videoenc.x264.nd". The null ends the count, so it must stay last.
constexpr const char* kX264MenuKeys[] = {
    "videoenc.x264.bluray",       "videoenc.x264.opengop",  "",
    "videoenc.x264.dct_decimate", "videoenc.x264.nd",       "videoenc.x264.deblock",
    "videoenc.x264.psy",          "",                       "videoenc.x264.cabac",
    "videoenc.x264.mbtree",       "videoenc.x264.weight_b", "videoenc.x264.weight_p",
    "videoenc.x264.allpart",      "videoenc.x264.p8x8dct",  "",
    "videoenc.x264.no_chroma_me", "videoenc.x264.mixed_refs", "videoenc.x264.constrained",
    "videoenc.x264.fakeInterlaced", nullptr,
};

// PageCheck1066 is an ordinary switch here, while the JM page uses the same number for its
// configuration file check. The level is again left to the page's own methods.
ControlBinding g_cudaBindings[] = {
    {.id = PageProfileList, .key = "videoenc.cuda264.profile"},
    {.id = PagePresetControl, .key = "videoenc.cuda264.preset"},
    {.id = PageBFramesCombo, .key = "videoenc.cuda264.bframes"},
    {.id = PageCheck1066, .key = "videoenc.cuda264.gop"},
    {.id = 1067, .key = "videoenc.cuda264.cabac"},
    {.id = 1068, .key = "videoenc.cuda264.deblock"},
    {.id = 1070, .key = "videoenc.cuda264.deint"},
    {},
};

constexpr const char* kCudaMenuKeys[] = {"videoenc.cuda264.intra", nullptr};

// The level box has no row since the meaning of its items changes with the video format; OnUpdate
// and OnSelChanged translate it.
ControlBinding g_intelBindings[] = {
    {.id = PageQualityList, .key = "videoenc.intel.quality"},
    {.id = 1070, .key = "videoenc.intel.hw"},
    {.id = PageProfileList, .key = "videoenc.intel.profile"},
    {.id = 1265, .key = "videoenc.intel.ref"},
    {},
};

// PagePresetControl holds a file path on this page, not a preset number.
ControlBinding g_jmBindings[] = {
    {.id = PagePresetControl, .key = "videoenc.jm.cfg"},
    {.id = PageOptionsEdit, .key = "videoenc.jm.options"},
    {},
};

// Shows a level of the H.264 list: item 0 for automatic, else the item of its text.
void ShowH264Level(CDialogWindow& page, int level) {
    ++page.updating;
    if (level == 0) {
        page.SetCurSel(PageLevelBox, 0);
    } else {
        const std::string text = H264LevelText(level);
        // Level 31 selects the item "3.1". A level that the list lacks, such as 52, is written as
        // text, but only into a box that can be edited.
        if (page.SelectComboString(PageLevelBox, text.c_str()) < 0 &&
            ClassifyControl(page.GetItem(PageLevelBox)) == ControlClass::ComboEditable)
            page.SetItemText(PageLevelBox, text.c_str());
    }
    --page.updating;
}

// The level of the H.264 list's chosen item: 0 for item 0, else its text times ten.
int ChosenH264Level(CDialogWindow& page) {
    // Item 0 is answered without reading its text, which on the Intel page comes from GuiText and
    // need not be the word in the H.264 list.
    const int item = page.GetCurSel(PageLevelBox);
    return item == 0 ? 0 : H264LevelOfText(page.GetComboText(PageLevelBox, item));
}

}  // namespace

// --- x264 ---

CDlgX264::CDlgX264() : CVideoEncoderPage(DialogX264, "x264", "videoenc.x264", kX264MenuKeys) {}

ControlBinding* CDlgX264::GetBindings() { return g_x264Bindings; }

// The level list must begin with its automatic item, because ShowH264Level and ChosenH264Level
// both take item 0 for level 0.
bool CDlgX264::OnInit() {
    FillCombo(PageLevelBox, kH264LevelItems, 0);
    FillCombo(PageX264MinGopCombo, "1|2|3|5|10|15|25|30|50", 0);
    FillCombo(PageX264MaxGopCombo, "1|10|15|25|30|50|75|100|150|200|250|500", 0);
    return true;
}

void CDlgX264::OnUpdate() {
    ShowH264Level(*this, GetPrefInt("videoenc.x264.level"));
    const bool custom = GetPrefInt("videoenc.x264.preset") == 0;
    // Starts at the motion search row and stops at the empty one, so the motion search, subq, both
    // range controls and b_adapt are open only with preset 0. A row inserted before them shifts
    // the start, and kX264PresetRowsFrom must then change too.
    for (const ControlBinding* row = g_x264Bindings + kX264PresetRowsFrom; row->id; ++row) EnableItem(row->id, custom);
}

bool CDlgX264::OnSelChanged(int id) {
    if (id != PageLevelBox) return false;
    SetPrefInt("videoenc.x264.level", ChosenH264Level(*this));
    return true;
}

// Typed text needs no matching item: "4" stores 40, and a text that is not a number stores 0,
// which is automatic.
bool CDlgX264::OnEditChanged(int id) {
    if (id != PageLevelBox) return false;
    SetPrefInt("videoenc.x264.level", H264LevelOfText(GetItemText(id)));
    return true;
}

// --- CUDA ---

CDlgCuda::CDlgCuda() : CVideoEncoderPage(DialogCuda, "CUDA H.264", "videoenc.cuda264", kCudaMenuKeys) {}

ControlBinding* CDlgCuda::GetBindings() { return g_cudaBindings; }

bool CDlgCuda::OnInit() {
    FillCombo(PageLevelBox, kH264LevelItems, 0);
    return true;
}

void CDlgCuda::OnUpdate() {
    // Preset 0 leaves the profile and B-frames to the user; another preset closes both. The level
    // stays open either way.
    const bool custom = GetPrefInt("videoenc.cuda264.preset") == 0;
    EnableItem(PageProfileList, custom);
    EnableItem(PageBFramesCombo, custom);
    ShowH264Level(*this, GetPrefInt("videoenc.cuda264.level"));
}

bool CDlgCuda::OnSelChanged(int id) {
    if (id != PageLevelBox) return false;
    SetPrefInt("videoenc.cuda264.level", ChosenH264Level(*this));
    return true;
}

// --- Intel ---

CDlgIntelEnc::CDlgIntelEnc() : CVideoEncoderPage(DialogIntel, "Intel Encoder", "videoenc.intel", nullptr) {}

ControlBinding* CDlgIntelEnc::GetBindings() { return g_intelBindings; }

bool CDlgIntelEnc::OnInit() {
    // The cast gives null for a missing control or one without items, and the count guards against
    // renaming item 0 of an empty list.
    if (auto* profiles = dynamic_cast<wxItemContainer*>(GetItem(PageProfileList)); profiles && profiles->GetCount() > 0)
        profiles->SetString(0, wxString::FromUTF8(GuiText("auto")));
    return true;
}

// The names in the level box depend on the chosen video format, so the list is rebuilt on each
// update: cleared, given its automatic item, then extended with the names of that format. A format
// without a case here keeps the automatic item alone.
void CDlgIntelEnc::OnUpdate() {
    const int format = GetPrefInt("overall.video.format");
    const int level = GetPrefInt("videoenc.intel.level");
    ++updating;
    if (WindowHandle box = GetItem(PageLevelBox)) ClearItems(box);
    FillCombo(PageLevelBox, GuiText("auto"), 0);
    switch (format) {
        case VideoCodecH264:
            FillCombo(PageLevelBox, kIntelH264LevelItems, 0);
            // The lowest H.264 level is 10, for "1.0". A smaller number, such as the 4 that MPEG-2
            // stores for High, is not shown as a level.
            if (level >= 10) {
                const std::string text = H264LevelText(level);
                if (SelectComboString(PageLevelBox, text.c_str()) < 0) SetItemText(PageLevelBox, text.c_str());
            }
            break;
        case VideoCodecMpeg2:
            FillCombo(PageLevelBox, kIntelMpeg2LevelItems, 0);
            // Code 8 selects item 2, Main. A code outside the table leaves the selection alone.
            if (IntelMpeg2LevelItem(level) >= 0) SetCurSel(PageLevelBox, IntelMpeg2LevelItem(level));
            break;
        case VideoCodecVc1:
            // VC-1 stores the item's own number, so a stored level shows as chosen.
            FillCombo(PageLevelBox, kIntelVc1LevelItems, 0);
            SetCurSel(PageLevelBox, level);
            break;
        default: break;
    }
    if (level == 0) SetCurSel(PageLevelBox, 0);
    --updating;
}

bool CDlgIntelEnc::OnSelChanged(int id) {
    if (id != PageLevelBox) return false;
    const int item = GetCurSel(id);
    int level = 0;
    // The reverse of OnUpdate, so both must treat a format alike: item 3 stores 4 for MPEG-2 but 3
    // for VC-1, and H.264 goes by the item's text.
    switch (GetPrefInt("overall.video.format")) {
        case VideoCodecH264: level = ChosenH264Level(*this); break;
        case VideoCodecMpeg2: level = IntelMpeg2LevelCode(item); break;
        case VideoCodecVc1: level = item; break;
        default: break;
    }
    // IntelMpeg2LevelCode gives -1 for an item outside its table; the earlier level is then kept.
    if (level >= 0) SetPrefInt("videoenc.intel.level", level);
    return true;
}

// --- JM ---

CDlgJMEnc::CDlgJMEnc() : CVideoEncoderPage(DialogJm, "JM Encoder", "videoenc.jm", nullptr) {}

ControlBinding* CDlgJMEnc::GetBindings() { return g_jmBindings; }

// A configuration file takes the place of typed options, so the options can be edited only while
// no file is named.
void CDlgJMEnc::OnUpdate() { EnableItem(PageOptionsEdit, !ShowPresetFileChosen("videoenc.jm.cfg")); }

void CDlgJMEnc::BrowseConfiguration() {
    FileChoice choice;
    choice.title = "Choose Encoder Configuration file";
    choice.filter = "Encoder Configuration Files (*.cfg)|*.cfg";
    const std::string current = GetItemText(PagePresetControl);
    // Starts at the file now shown, or in the program's own folder for this encoder. Cancelling
    // returns before the preference is touched.
    choice.initial = current.empty() ? GetAppPath() + "codecs/jm/" : current;
    std::string chosen;
    if (!ChooseFile(hwnd, choice, chosen)) return;
    SetPrefString("videoenc.jm.cfg", chosen.c_str());
    UpdateControls();
}

bool CDlgJMEnc::OnCommand(int id) {
    switch (id) {
        case PageCheck1066:
            if (IsChecked(id)) BrowseConfiguration();
            else SetPrefString("videoenc.jm.cfg", "");
            // Sets the check again from the stored path: when the user ticks it with no file
            // stored and cancels the chooser, the tick goes away.
            OnUpdate();
            return true;
        case PageJmBrowseButton: BrowseConfiguration(); return true;
        case PageJmOpenButton: {
            // The desktop's opener, given the path as one argument.
            const std::string path = GetItemText(PagePresetControl);
            if (!path.empty() && FileExist(path.c_str())) OpenUrl(path.c_str());
            return true;
        }
        default: return CVideoEncoderPage::OnCommand(id);
    }
}
