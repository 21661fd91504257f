/*
 * Runs the container option page and the small pages of the single multiplexers. Most controls are
 * tied to preferences by g_bindings, but the list of the second pass is handled by hand: OnInit
 * fills it, OnUpdate selects its row and OnSelChanged stores it. CreateSubTab turns a strip entry
 * into a page, with entry 0 for the summary and the later entries taken from kMuxerPages. A
 * negative index makes it fill the strip first and start on the page of the current task's
 * multiplexer.
 */
#include "gui/dlg_muxer.h"

#include "core/engine/codec_queries.h"
#include "core/engine/web_urls.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "gui/control_access.h"
#include "gui/dlg_summary.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/refresh_request.h"
#include "gui/tab_strip.h"
#include "kzcommon/value_utils.h"

#include <new>
#include <string>

namespace {

// The three radio buttons share one key and differ by value; value 1 is the one that enables
// MuxerList in OnUpdate. GetBindings hands out a bare pointer without a count, so the empty last
// entry has to stay.
ControlBinding g_bindings[] = {
    {.id = MuxerOffRadio, .key = "overall.container.external", .value = 0},
    {.id = MuxerChosenRadio, .key = "overall.container.external", .value = 1},
    {.id = MuxerAutoRadio, .key = "overall.container.external", .value = 2},
    {.id = MuxerList, .key = "overall.container.muxer"},
    {.id = MuxerRemuxCheck, .key = "overall.container.remux"},
    {.id = MuxerFormatList, .key = "overall.container.format"},
    {.id = MuxerHintCheck, .key = "muxer.mp4creator.hint"},
    {},
};

// Strip entries 1 to 5, in order.
constexpr MuxerPageSpec kMuxerPages[] = {
    {DialogMp4BoxOptions, "MP4Box", MuxerIsmaCheck, "muxer.mp4box.isma", "muxer.mp4box"},
    {DialogOptionsLine, "MKVMerge", OptionsLineEdit, "muxer.matroska.options", "muxer.matroska"},
    {DialogOptionsLine, "MEncoder", OptionsLineEdit, "videoenc.mencoder.options", "videoenc.mencoder"},
    {DialogOptionsLine, "FFmpeg", OptionsLineEdit, "videoenc.ffmpeg.options", "videoenc.ffmpeg"},
    {DialogOptionsLine, "PMP Muxer", OptionsLineEdit, "muxer.pmp.options", "muxer.pmp"},
};
// Runs parallel to kMuxerPages: index n in both tables belongs to strip entry n + 1, so a change
// of order in one must be made in the other.
constexpr int kMuxerOfEntry[] = {MuxerMp4Box, MuxerMatroska, MuxerMencoder, MuxerFfmpeg, MuxerPmp};

// The containers whose MP4 output mp4creator can hint.
bool HintableContainer(int format) {
    return format == ContainerMp4 || format == Container3gp || format == Container3g2 || format == ContainerMov;
}

void OpenMuxerSettings(int muxer) {
    OpenLocalWebPage(WebUrlMuxer, FormatInt(muxer).c_str(), "Muxer Options", kBrowserWidth, kBrowserHeight);
}

}  // namespace

int MuxerSubTabIndex(int muxer) {
    // Entry 0 is the summary, hence the shift by one: MuxerMencoder sits at index 2 and returns 3.
    for (int entry = 0; entry < static_cast<int>(std::size(kMuxerOfEntry)); ++entry)
        if (kMuxerOfEntry[entry] == muxer) return entry + 1;
    return 0;
}

CDlgMuxer::CDlgMuxer() {
    templateId = DialogMuxer;
    title = "container";
}

ControlBinding* CDlgMuxer::GetBindings() { return g_bindings; }

// Fills the second-pass list with the value texts of the first multiplexer preference, up to the
// first null or empty text. Each text becomes one row in order, so a row number equals the
// preference value, which OnUpdate and OnSelChanged rely on.
bool CDlgMuxer::OnInit() {
    WindowHandle list = GetItem(MuxerRemuxerList);
    if (!list) return true;
    ClearItems(list);
    for (int n = 0;; ++n) {
        const char* text = GetPrefEnumText("overall.container.muxer", n);
        if (!text || !*text) break;
        // One leading tab or space is left out of the shown text.
        if (*text == '\t' || *text == ' ') ++text;
        AddItemString(list, text);
    }
    return true;
}

void CDlgMuxer::OnUpdate() {
    const bool remux = GetPrefInt("overall.container.remux") != 0;
    const int remuxer = GetPrefInt("overall.container.remuxer");
    EnableItem(MuxerList, GetPrefInt("overall.container.external") == 1);
    EnableItem(MuxerRemuxerList, remux);
    // The counter is raised so that handlers can tell this selection from one the user makes.
    ++updating;
    SetCurSel(MuxerRemuxerList, remuxer);
    --updating;
    // The hint box needs all three: a container of the MP4 family, the second pass switched on,
    // and mp4creator chosen for that pass.
    ShowItem(MuxerHintCheck,
             HintableContainer(GetPrefInt("overall.container.format")) && remux && remuxer == MuxerMp4Creator);
}

bool CDlgMuxer::OnSelChanged(int id) {
    switch (id) {
        case MuxerFormatList: {
            // A new container can call for another multiplexer, so the one reported for the
            // current task is stored. A negative answer leaves the preference as it was.
            const int muxer = GetCodecId(CodecKindMuxer, -1, GetCurrentTask());
            if (muxer >= 0) SetPrefInt("overall.container.muxer", muxer);
            RequestGuiRefresh(3, 0);
            return true;
        }
        case MuxerList: RequestGuiRefresh(3, 0); return true;
        // This list has no binding, so its row is stored here; OnUpdate then shows or hides the
        // hint box to match.
        case MuxerRemuxerList:
            SetPrefInt("overall.container.remuxer", GetCurSel(MuxerRemuxerList));
            OnUpdate();
            return true;
        default: return false;
    }
}

bool CDlgMuxer::OnCommand(int id) {
    switch (id) {
        case MuxerOptionsButton: OpenMuxerSettings(GetPrefInt("overall.container.muxer")); return true;
        case MuxerRemuxerOptionsButton: OpenMuxerSettings(GetPrefInt("overall.container.remuxer")); return true;
        default: return false;
    }
}

// An index outside the table, including 0, gives the summary page. The result is null when the
// strip cannot be filled or the allocation fails.
CDialogWindow* CDlgMuxer::CreateSubTab(int index, WindowHandle tabControl) {
    if (index < 0) {
        std::vector<std::string> titles = {GuiText("summary")};
        for (const MuxerPageSpec& page : kMuxerPages) titles.emplace_back(page.title);
        index = MuxerSubTabIndex(GetCodecId(CodecKindMuxer, -1, GetCurrentTask()));
        if (!FillTabStrip(tabControl, titles, index)) return nullptr;
    }
    if (index >= 1 && index <= static_cast<int>(std::size(kMuxerPages)))
        return new (std::nothrow) CDlgMuxerPage(kMuxerPages[index - 1]);
    return new (std::nothrow) CDlgSummary;
}

// Keeps a reference to spec, which must therefore outlive the page; the entries of the static
// kMuxerPages do. The bindings are held per object because each page ties a different control to a
// different key, and the second, empty one ends the list.
CDlgMuxerPage::CDlgMuxerPage(const MuxerPageSpec& spec) : spec_(spec) {
    templateId = spec.dialog;
    title = spec.title;
    bindings_[0] = {.id = spec.control, .key = spec.key};
    bindings_[1] = {};
}

bool CDlgMuxerPage::OnCommand(int id) {
    if (id != OptionsAdvancedButton) return false;
    OpenSettingsPage(spec_.settings);
    return true;
}
