/*
 * Ties the controls of the effects, scale, stack and logo pages to stored preferences and builds
 * the page asked for by index. Each binding table pairs control ids with preference keys; the
 * hooks cover what a table row can't express, such as two boxes sharing one preference or a list
 * kept as one text. On the logo page the data goes both ways: OnInit splits the stored text into
 * the list box, a button changes the box and SaveDelogoList writes it back whole. Changes the code
 * makes to a control's value are bracketed by ++updating and --updating.
 */
#include "gui/picture_sub_pages.h"

#include "core/prefs/pref_access.h"
#include "gui/dlg_screenshot.h"
#include "gui/resource_ids.h"
#include "kzcommon/value_utils.h"

#include <wx/listbox.h>

#include <new>
#include <string>
#include <string_view>

namespace {

// Three rows share "videofilter.deint.mode" and differ only in .value, 0, 1 or 2. The table is
// handed out as a bare pointer without a length, so the empty last entry marks its end and new
// rows go before it.
ControlBinding g_effectsBindings[] = {
    {.id = 1238, .key = "videofilter.postproc.level"},
    {.id = 1240, .key = "videofilter.postproc.hdeblock"},
    {.id = 1067, .key = "videofilter.postproc.vdeblock"},
    {.id = 1130, .key = "videofilter.deint.algorithm"},
    {.id = 1236, .key = "videofilter.deint.mode", .value = 0},
    {.id = 1164, .key = "videofilter.deint.mode", .value = 1},
    {.id = 1293, .key = "videofilter.deint.mode", .value = 2},
    {.id = 1239, .key = "videofilter.denoise.mode"},
    {.id = 1131, .key = "overall.video.fieldOrder"},
    {},
};

// These two ids are not in the table below: both boxes show the single preference
// "videofilter.scale.adjust", so CDlgScale reads and writes it itself.
constexpr int kAdjustWidthCheck = 1069, kAdjustHeightCheck = 1070;
ControlBinding g_scaleBindings[] = {
    {.id = 1067, .key = "videofilter.scale.shrinkOnly"},
    {.id = 1131, .key = "videofilter.scale.algorithm"},
    {.id = 1068, .key = "videofilter.scale.interlaced"},
    {},
};

// kStackFileCheck has no row and no preference of its own. Its tick is worked out from whether
// "overall.stack.file" holds a name.
constexpr int kStackExpandCheck = 1066, kStackPositionEdit = 1084, kStackRatioEdit = 1301;
constexpr int kStackOffsetEdit = 1302, kStackFileEdit = 1090, kStackFileCheck = 1160;
ControlBinding g_stackBindings[] = {
    {.id = 1132, .key = "overall.stack.mode"},
    {.id = kStackExpandCheck, .key = "overall.stack.expand"},
    {.id = kStackPositionEdit, .key = "overall.stack.pos"},
    {.id = kStackRatioEdit, .key = "overall.stack.ratio", .value = 2},
    {.id = kStackOffsetEdit, .key = "overall.stack.offset"},
    {.id = kStackFileEdit, .key = "overall.stack.file"},
    {},
};

// Ids are unique only within a page: 1084 and 1132 also occur on the stack page for other
// controls. The area and the list have no rows below, since one field stands for four preferences
// and the list for a joined text.
constexpr int kLogoList = 1001, kLogoArea = 1084, kLogoThickness = 1115, kLogoStart = 1132, kLogoEnd = 1225;
constexpr int kLogoAdd = 1065, kLogoRemove = 1024, kLogoClear = 1028;
ControlBinding g_delogoBindings[] = {
    {.id = 1265, .key = "videofilter.delogo.enabled"},
    {.id = kLogoStart, .key = "videofilter.delogo.start", .value = 3},
    {.id = kLogoEnd, .key = "videofilter.delogo.end", .value = 3},
    {.id = kLogoThickness, .key = "videofilter.delogo.thickness"},
    {},
};

// Null when the page has no such control or it is of another class, so each caller tests the
// result before using it.
wxListBox* LogoList(CDialogWindow& page) { return dynamic_cast<wxListBox*>(page.GetItem(kLogoList)); }

// A time field's text without a trailing ".000" (one after its first character).
std::string TrimmedTime(std::string text) {
    // "12.000" becomes "12", while "12.500" holds no ".000" and stays as it is.
    if (const size_t at = text.find(".000"); at != std::string::npos && at > 0) text.erase(at);
    return text;
}

}  // namespace

CDlgEffects::CDlgEffects() {
    templateId = DialogEffects;
    title = "effects";
}
ControlBinding* CDlgEffects::GetBindings() { return g_effectsBindings; }

CDlgScale::CDlgScale() {
    templateId = DialogScale;
    title = "scale";
}
ControlBinding* CDlgScale::GetBindings() { return g_scaleBindings; }

// Value 1 ticks the width box and 2 the height box; any other value leaves both clear, so the two
// are never shown ticked together.
void CDlgScale::OnUpdate() {
    const int adjust = GetPrefInt("videofilter.scale.adjust");
    ++updating;
    SetCheck(kAdjustWidthCheck, adjust == 1);
    SetCheck(kAdjustHeightCheck, adjust == 2);
    --updating;
}

bool CDlgScale::OnCommand(int id) {
    if (id != kAdjustWidthCheck && id != kAdjustHeightCheck) return false;
    const int other = id == kAdjustWidthCheck ? kAdjustHeightCheck : kAdjustWidthCheck;
    // Ticking a box stores its own value, and OnUpdate then clears the other: with width at 1,
    // ticking height stores 2 and unticks width. Unticking stores 0 only if the other box is clear
    // too.
    if (IsChecked(id)) SetPrefInt("videofilter.scale.adjust", id == kAdjustWidthCheck ? 1 : 2);
    else if (!IsChecked(other)) SetPrefInt("videofilter.scale.adjust", 0);
    OnUpdate();
    return true;
}

CDlgStack::CDlgStack() {
    templateId = DialogStack;
    title = "stack";
}
ControlBinding* CDlgStack::GetBindings() { return g_stackBindings; }

// The offset applies in every mode but 0, position and ratio only in mode 4, and expand in modes
// other than 0, 4 and 5. A null or empty file name counts as no file.
void CDlgStack::OnUpdate() {
    const int mode = GetPrefInt("overall.stack.mode");
    EnableItem(kStackOffsetEdit, mode != 0);
    EnableItem(kStackPositionEdit, mode == 4);
    EnableItem(kStackRatioEdit, mode == 4);
    EnableItem(kStackExpandCheck, mode != 0 && mode != 4 && mode != 5);
    const char* file = GetPrefString("overall.stack.file");
    const bool hasFile = file && *file;
    ++updating;
    SetCheck(kStackFileCheck, hasFile);
    --updating;
    EnableItem(kStackFileEdit, hasFile);
}

bool CDlgStack::OnCommand(int id) {
    if (id != kStackFileCheck) return false;
    if (IsChecked(id)) {
        // Ticking only opens the field. The preference is still empty at this point, so calling
        // OnUpdate here would untick the box again.
        EnableItem(kStackFileEdit, true);
    } else {
        // Unticking drops the stored name; it is not kept for a later tick.
        SetPrefString("overall.stack.file", "");
        UpdateControls();
    }
    return true;
}

CDlgDelogo::CDlgDelogo() {
    templateId = DialogDelogo;
    title = "delogo";
}
ControlBinding* CDlgDelogo::GetBindings() { return g_delogoBindings; }

bool CDlgDelogo::OnInit() {
    // Position 10, 20 and size 100 by 40 show as "10:20:100:40", the order in which OnEditChanged
    // reads them back.
    const std::string area = FormatInt(GetPrefInt("videofilter.delogo.x")) + ":" +
                             FormatInt(GetPrefInt("videofilter.delogo.y")) + ":" +
                             FormatInt(GetPrefInt("videofilter.delogo.w")) + ":" +
                             FormatInt(GetPrefInt("videofilter.delogo.h"));
    ++updating;
    SetItemText(kLogoArea, area.c_str());
    --updating;
    if (wxListBox* list = LogoList(*this)) {
        list->Clear();
        const char* stored = GetPrefString("videofilter.delogo.list");
        std::string_view items = stored ? stored : "";
        // A ';' separates items only when the text has no '|' at all: "a;b" gives two items, but
        // "a|b;c" gives "a" and "b;c". Saving always joins with '|', so a list read with ';'
        // changes form at the next save.
        const char separator = items.find('|') == std::string_view::npos && items.find(';') != std::string_view::npos
                                   ? ';'
                                   : '|';
        // Empty items, as in "a||b", are skipped. The last item has no separator after it; end is
        // then npos, which takes the whole rest and empties items to end the loop.
        while (!items.empty()) {
            const size_t end = items.find(separator);
            const std::string_view item = items.substr(0, end);
            if (!item.empty()) list->Append(wxString::FromUTF8(item.data(), item.size()));
            items = end == std::string_view::npos ? std::string_view() : items.substr(end + 1);
        }
        if (list->GetCount() > 0) list->SetSelection(0);
    }
    FillCombo(kLogoThickness, "0|2|4|6|8|10|20", 0);
    return true;
}

bool CDlgDelogo::OnEditChanged(int id) {
    if (id != kLogoArea) return true;
    const std::string text = GetItemText(kLogoArea);
    // The shortest full area, "0:0:0:0", has seven characters, so a shorter text is still being
    // typed and must not reach the preferences.
    if (text.size() <= 6) return true;
    SetPrefInt("videofilter.delogo.x", ParseLeadingInt(text));
    size_t at = 0;
    // Stops at the first missing colon and leaves the later preferences alone: "10:20:100" sets x,
    // y and w but keeps the old h.
    for (const char* key : {"videofilter.delogo.y", "videofilter.delogo.w", "videofilter.delogo.h"}) {
        at = text.find(':', at);
        if (at == std::string::npos) break;
        ++at;
        SetPrefInt(key, ParseLeadingInt(std::string_view(text).substr(at)));
    }
    return true;
}

bool CDlgDelogo::OnCommand(int id) {
    wxListBox* list = LogoList(*this);
    if ((id != kLogoAdd && id != kLogoRemove && id != kLogoClear) || !list) return false;
    if (id == kLogoAdd) {
        const std::string start = TrimmedTime(GetItemText(kLogoStart)), end = TrimmedTime(GetItemText(kLogoEnd));
        std::string entry = GetItemText(kLogoArea) + ":" + GetItemText(kLogoThickness);
        // The time range is added only when one was given. Area "10:20:100:40", thickness 4, start
        // 5 and end 12.500 make "10:20:100:40:4 5~12.500"; OnSelChanged takes this form apart, so
        // the two must change together.
        if (ParseLeadingDouble(end) > 0 || ParseLeadingDouble(start) != 0) entry += " " + start + "~" + end;
        list->Append(wxString::FromUTF8(entry));
    } else if (id == kLogoRemove) {
        if (const int selected = list->GetSelection(); selected != wxNOT_FOUND) list->Delete(static_cast<unsigned>(selected));
    } else {
        list->Clear();
    }
    // Each of the three buttons stores the list at once, even a removal with nothing selected.
    SaveDelogoList(*this);
    return true;
}

bool CDlgDelogo::OnSelChanged(int id) {
    wxListBox* list = LogoList(*this);
    if (id != kLogoList || !list) return false;
    const int selected = list->GetSelection();
    if (selected == wxNOT_FOUND) return true;
    const std::string entry = list->GetString(static_cast<unsigned>(selected)).utf8_string();
    // The blank splits off the time range, the last colon before it the thickness, and '~' the two
    // times. An entry without a range empties both time fields, and a head without a colon goes
    // wholly into the area field.
    const size_t blank = entry.find(' ');
    const std::string head = entry.substr(0, blank);
    const size_t colon = head.rfind(':');
    std::string start, end;
    if (blank != std::string::npos) {
        const std::string range = entry.substr(blank + 1);
        const size_t tilde = range.find('~');
        start = range.substr(0, tilde);
        end = tilde == std::string::npos ? std::string() : range.substr(tilde + 1);
    }
    ++updating;
    SetItemText(kLogoArea, head.substr(0, colon).c_str());
    SetItemText(kLogoThickness, colon == std::string::npos ? "" : head.substr(colon + 1).c_str());
    SetItemText(kLogoStart, start.c_str());
    SetItemText(kLogoEnd, end.c_str());
    --updating;
    return true;
}

void SaveDelogoList(CDialogWindow& page) {
    wxListBox* list = LogoList(page);
    if (!list) return;
    std::string joined;
    // Items are joined as UTF-8, matching the FromUTF8 in OnInit. An empty box stores an empty
    // text, which OnInit reads as no items.
    for (unsigned n = 0; n < list->GetCount(); ++n) {
        if (n) joined += '|';
        joined += list->GetString(n).utf8_string();
    }
    SetPrefString("videofilter.delogo.list", joined.c_str());
}

COptionTab* CreateEffectsSubTab(int index) {
    switch (index) {
        case 1: return new (std::nothrow) CDlgScale;
        case 2: return new (std::nothrow) CDlgScreenshot;
        case 3: return new (std::nothrow) CDlgStack;
        case 4: return new (std::nothrow) CDlgDelogo;
        default: return new (std::nothrow) CDlgEffects;
    }
}
