/*
 * Runs the image-sequence controls for whichever page is passed in; CDlgScreenshot itself only
 * forwards to these functions. The two check boxes have no preference of their own: their state is
 * worked out from the image count and the resolution text, where 0 and an empty text mean off.
 * Init has to fill the lists before values are picked from them.
 */
#include "gui/dlg_screenshot.h"

#include "core/prefs/pref_access.h"
#include "gui/resource_ids.h"

namespace {

constexpr int kResolutionCheck = 1101, kResolutionCombo = 1089;
constexpr int kMaxNumberCheck = 1160, kMaxNumberCombo = 1299;

// The rows 1112 to 1114 share one key and differ in value, 0 to 2, so they are alternatives of one
// setting.
ControlBinding g_bindings[] = {
    {.id = 1066, .key = "videofilter.thumb.enabled"},
    {.id = 1112, .key = "videoenc.imageseq.mode", .value = 0},
    {.id = 1113, .key = "videoenc.imageseq.mode", .value = 1},
    {.id = 1114, .key = "videoenc.imageseq.mode", .value = 2},
    {.id = 1096, .key = "videoenc.imageseq.frameInterval"},
    {.id = 1094, .key = "videoenc.imageseq.timeInterval", .value = 3},
    {.id = kResolutionCombo, .key = "videoenc.imageseq.res"},
    {.id = kMaxNumberCombo, .key = "videoenc.imageseq.totalImages"},
    {.id = 1062, .key = "videoenc.imageseq.format"},
    {},
};

}  // namespace

void InitImageSequenceControls(CDialogWindow& page) {
    page.FillCombo(kResolutionCombo, GetPrefString("overall.presets.scale"), 0);
    page.FillCombo(kMaxNumberCombo, "1|4|9|10|12|16|25", 0);
}

void UpdateImageSequenceControls(CDialogWindow& page) {
    const bool limited = GetPrefInt("videoenc.imageseq.totalImages") != 0;
    const char* res = GetPrefString("videoenc.imageseq.res");
    const bool sized = res && *res;
    // Raised around the page's own changes so that they are not taken as the user's; it is a
    // counter, so such sections can nest.
    ++page.updating;
    page.SetCheck(kMaxNumberCheck, limited);
    page.SetCheck(kResolutionCheck, sized);
    --page.updating;
    page.EnableItem(kMaxNumberCombo, limited);
    page.EnableItem(kResolutionCombo, sized);
}

bool ImageSequenceCommand(CDialogWindow& page, int id) {
    if (id != kResolutionCheck && id != kMaxNumberCheck) return false;
    const int combo = id == kResolutionCheck ? kResolutionCombo : kMaxNumberCombo;
    // Ticking a box only opens its list and stores nothing. A refresh here would read the still
    // empty setting and clear the tick again.
    if (page.IsChecked(id)) {
        page.EnableItem(combo, true);
        return true;
    }
    // Unticking has to write the off value first, since the refresh below derives both the tick
    // and the greyed list from it.
    if (id == kResolutionCheck) SetPrefString("videoenc.imageseq.res", "");
    else SetPrefInt("videoenc.imageseq.totalImages", 0);
    UpdateImageSequenceControls(page);
    return true;
}

CDlgScreenshot::CDlgScreenshot() {
    templateId = DialogScreenshot;
    title = "thumbnails";
}

ControlBinding* CDlgScreenshot::GetBindings() { return g_bindings; }

bool CDlgScreenshot::OnInit() {
    InitImageSequenceControls(*this);
    return true;
}

void CDlgScreenshot::OnUpdate() { UpdateImageSequenceControls(*this); }

bool CDlgScreenshot::OnCommand(int id) { return ImageSequenceCommand(*this, id); }
