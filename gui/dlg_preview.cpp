/*
 * Shows the stored preview settings on the page and owns the pointer that PreviewPanel hands out.
 * OnInit publishes the panel and a destroy handler takes it back, so callers must expect null
 * whenever no page is open. The stopper is a single slot: a later installation replaces the
 * earlier one, and a mode change through the combo box or the track bar calls it.
 */
#include "gui/dlg_preview.h"

#include "core/prefs/pref_access.h"
#include "gui/dialog_window.h"
#include "gui/resource_ids.h"
#include "gui/window_xid.h"
#include "kzcommon/value_utils.h"

#include <wx/colour.h>
#include <wx/window.h>

#include <string>

namespace {

constexpr int kModeText = 1297;
constexpr int kModeTrackBar = 1088;
// An index into g_bindings, not a control id: rows 4 to 8 belong to strip mode alone. A row
// inserted above them means changing this number too.
constexpr int kFirstStripRow = 4;
constexpr int kStripMode = 3;
constexpr const char* kIntervalItems = "None|50 ms|100 ms|200 ms|500 ms|1000 ms";

WindowHandle g_previewPanel = nullptr;
FramePreviewStopper g_stopper = nullptr;

ControlBinding g_bindings[] = {
    {.id = PreviewRemoteCheck, .key = "overall.preview.remote"},
    {.id = PreviewQualityTrackBar, .key = "overall.preview.jpegQuality"},
    {.id = PreviewIntervalCombo, .key = "overall.preview.interval"},
    {.id = PreviewModeCombo, .key = "overall.preview.mode"},
    {.id = 1089, .key = "overall.preview.array"},
    {.id = 1092, .key = "overall.preview.stripInterval"},
    {.id = 1090, .key = "overall.preview.array"},
    {.id = 1070, .key = "overall.preview.stripInterval"},
    {.id = 1093, .key = "videofilter.screenshot.ratio"},
    {},
};

}  // namespace

WindowHandle PreviewPanel() { return g_previewPanel; }
void SetFramePreviewStopper(FramePreviewStopper stopper) { g_stopper = stopper; }
void StopFramePreview() {
    if (g_stopper) g_stopper();
}

CDlgPreview::CDlgPreview() {
    templateId = DialogPreview;
    title = "preview";
}

ControlBinding* CDlgPreview::GetBindings() { return g_bindings; }

bool CDlgPreview::OnInit() {
    g_previewPanel = GetItem(PreviewPanelId);
    if (g_previewPanel) {
        // wxWidgets passes destroy events up from child windows, so the source is compared with
        // the panel before the pointer is cleared. Skip lets other handlers see the event.
        g_previewPanel->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == g_previewPanel) g_previewPanel = nullptr;
            e.Skip();
        });
        g_previewPanel->SetBackgroundColour(*wxBLACK);
        GetWindowXid(g_previewPanel);
    }
    FillCombo(PreviewIntervalCombo, kIntervalItems, 0);
    return true;
}

void CDlgPreview::OnUpdate() {
    const int mode = GetPrefInt("overall.preview.mode");
    const char* modeText = GetPrefEnumText("overall.preview.mode", -1);
    SetItemText(kModeText, modeText ? modeText : "");
    ShowItem(PreviewPanelId, mode != kStripMode);
    // The panel and the strip controls take turns: mode 3 hides the panel and shows these rows.
    // The loop ends at the empty last row, whose id is 0.
    for (const ControlBinding* row = g_bindings + kFirstStripRow; row->id; ++row) ShowItem(row->id, mode == kStripMode);
    const EditMarkerState& marker = EditMarker();
    // While the user is typing in the interval box its text is left alone; rewriting it would turn
    // a half-typed "2" into "2 ms".
    if (marker.window == hwnd && marker.id == PreviewIntervalCombo) return;
    const int interval = GetPrefInt("overall.preview.interval");
    // Our own write: the text event it causes is not taken as the user's.
    ++updating;
    if (interval != 0) SetItemText(PreviewIntervalCombo, (FormatInt(interval) + " ms").c_str());
    else SetCurSel(PreviewIntervalCombo, 0);
    --updating;
}

bool CDlgPreview::OnSelChanged(int id) {
    if (id == PreviewModeCombo) {
        StopFramePreview();
    } else if (id == PreviewIntervalCombo) {
        int index = GetCurSel(id);
        // A negative index means the text was typed, not picked from the list. Either way "200 ms"
        // is stored as 200.
        std::string text = index >= 0 ? GetComboText(id, index) : GetItemText(id);
        SetPrefInt("overall.preview.interval", ParseLeadingInt(text.c_str()));
    }
    return false;
}

bool CDlgPreview::OnScrolled(int id, int) {
    if (id != kModeTrackBar) return false;
    StopFramePreview();
    // The redraw takes the mode from the preferences, not from the position of the bar.
    OnUpdate();
    return true;
}
