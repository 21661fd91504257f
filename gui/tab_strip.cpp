/*
 * Draws a scrollable row of tabs and turns mouse clicks into selection changes. Nothing about the
 * layout is stored: rectangles are measured afresh from the tab texts and the index of the first
 * shown tab, so painting, hit testing and scrolling agree as long as they go through the same
 * rectangle functions. A click is tested against the arrows first and then the tabs; a tab other
 * than the selected one is selected, scrolled into view and only then announced by an event.
 */
#include "gui/tab_strip.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_TAB_STRIP_CHANGED, wxCommandEvent);

namespace {
constexpr int kTabHeight = 22;
constexpr int kTabPadding = 16;
constexpr int kArrowWidth = 18;
}  // namespace

CTabStrip::CTabStrip(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
    : wxPanel(parent, id, at, size, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE) {
    Bind(wxEVT_PAINT, &CTabStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTabStrip::OnLeftDown, this);
}

int CTabStrip::InsertTab(int index, const std::string& text) {
    if (index < 0 || index > GetTabCount()) index = GetTabCount();
    tabs_.insert(tabs_.begin() + index, text);
    // The first tab inserted becomes the selection without an event. Later inserts keep the same
    // tab chosen: with tab 2 selected, inserting at 1 or 2 moves the selection to 3, while
    // inserting at 3 leaves it at 2.
    if (selection_ < 0) selection_ = 0;
    else if (index <= selection_ && GetTabCount() > 1) ++selection_;
    Refresh();
    return index;
}

void CTabStrip::DeleteAllTabs() {
    tabs_.clear();
    selection_ = -1;
    first_ = 0;
    Refresh();
}

std::string CTabStrip::GetTabText(int index) const {
    return index >= 0 && index < GetTabCount() ? tabs_[static_cast<size_t>(index)] : std::string();
}

void CTabStrip::SetSelection(int index) {
    // An index out of range keeps the old selection instead of clearing it.
    if (index < 0 || index >= GetTabCount()) return;
    selection_ = index;
    ScrollIntoView(index);
    Refresh();
}

// The index must be below the tab count, as the texts are read unchecked. Tabs start 2 pixels in
// and lie edge to edge: with texts 30 and 40 pixels wide and nothing scrolled, the second tab
// starts at 2 + 46 = 48 and is 56 wide.
wxRect CTabStrip::TabRect(int index) const {
    if (index < first_) return wxRect();
    int x = 2;
    for (int i = first_; i < index; ++i)
        x += GetTextExtent(wxString::FromUTF8(tabs_[static_cast<size_t>(i)])).x + kTabPadding;
    int width = GetTextExtent(wxString::FromUTF8(tabs_[static_cast<size_t>(index)])).x + kTabPadding;
    return wxRect(x, 0, width, kTabHeight);
}

bool CTabStrip::Overflows() const {
    // A scrolled row counts as overflowing even if the remaining tabs would fit; otherwise the
    // arrows would vanish and the hidden tabs could not be scrolled back.
    if (first_ > 0) return true;
    return GetTabCount() > 0 && TabRect(GetTabCount() - 1).GetRight() >= GetClientSize().x;
}

// A strip 200 pixels wide leaves 164 for the tabs while both arrows are shown.
int CTabStrip::TabAreaWidth() const { return GetClientSize().x - (Overflows() ? 2 * kArrowWidth : 0); }

wxRect CTabStrip::LeftArrowRect() const {
    if (!Overflows()) return wxRect();
    return wxRect(GetClientSize().x - 2 * kArrowWidth, 0, kArrowWidth, kTabHeight - 2);
}

wxRect CTabStrip::RightArrowRect() const {
    if (!Overflows()) return wxRect();
    return wxRect(GetClientSize().x - kArrowWidth, 0, kArrowWidth, kTabHeight - 2);
}

void CTabStrip::ScrollTabs(int step) {
    const int last = GetTabCount() - 1;
    if (step < 0 && first_ > 0) --first_;
    // Right only while a tab still reaches past the tab area.
    else if (step > 0 && last >= 0 && TabRect(last).GetRight() >= TabAreaWidth() && first_ < last) ++first_;
    Refresh();
}

void CTabStrip::ScrollIntoView(int index) {
    // A tab hidden on the left becomes the first one shown. For one reaching past the right end,
    // tabs are dropped on the left until it fits, stopping at the tab itself if it is wider than
    // the area.
    if (index < first_) first_ = index;
    while (first_ < index && TabRect(index).GetRight() >= TabAreaWidth()) ++first_;
}

int CTabStrip::HitTest(const wxPoint& at) const {
    // The part of a tab that lies under the arrows must not be hit.
    if (at.x >= TabAreaWidth()) return -1;
    for (int i = first_; i < GetTabCount(); ++i)
        if (TabRect(i).Contains(at)) return i;
    return -1;
}

void CTabStrip::ChooseTab(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    SetSelection(index);
    wxCommandEvent event(EVT_TAB_STRIP_CHANGED, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    // The handlers run before this returns and already see the new selection. Choosing the
    // selected tab again sends the event again; the click handler filters that case out.
    ProcessWindowEvent(event);
}

bool FillTabStrip(wxWindow* tabControl, const std::vector<std::string>& titles, int selected) {
    auto* strip = dynamic_cast<CTabStrip*>(tabControl);
    if (!strip) return false;
    strip->DeleteAllTabs();
    for (const std::string& title : titles) strip->InsertTab(strip->GetTabCount(), title);
    // Filling has already selected tab 0, so an index out of range leaves the first tab chosen, or
    // none when there are no titles.
    strip->SetSelection(selected);
    return true;
}

void CTabStrip::OnLeftDown(wxMouseEvent& event) {
    if (LeftArrowRect().Contains(event.GetPosition())) return ScrollTabs(-1);
    if (RightArrowRect().Contains(event.GetPosition())) return ScrollTabs(1);
    int index = HitTest(event.GetPosition());
    if (index >= 0 && index != selection_) ChooseTab(index);
    event.Skip();
}

void CTabStrip::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetFont(GetFont());
    dc.SetPen(wxPen(shadow));
    // The page area is filled: a page that was shown there leaves nothing behind.
    dc.SetBrush(wxBrush(face));
    // The frame starts on the tabs' bottom pixel row, 21, so that it must be drawn before them.
    dc.DrawRectangle(0, kTabHeight - 1, size.x, size.y - kTabHeight + 1);
    const int area = TabAreaWidth();
    // Clipping cuts a partly fitting tab off where the arrows begin. It has to be lifted before
    // the arrows are drawn, since they lie outside this area.
    dc.SetClippingRegion(0, 0, area, size.y);
    for (int i = first_; i < GetTabCount(); ++i) {
        wxRect r = TabRect(i);
        if (r.x >= area) break;
        const bool chosen = i == selection_;
        dc.SetBrush(wxBrush(chosen ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : face));
        // The chosen tab takes the full 22 pixels; the others start 2 lower and are 20 high.
        dc.DrawRectangle(r.x, r.y + (chosen ? 0 : 2), r.width, r.height - (chosen ? 0 : 2));
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        wxString text = wxString::FromUTF8(tabs_[static_cast<size_t>(i)]);
        wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, r.x + (r.width - extent.x) / 2, r.y + (r.height - extent.y) / 2);
    }
    dc.DestroyClippingRegion();
    if (!Overflows()) return;
    dc.SetBrush(wxBrush(face));
    dc.SetPen(wxPen(shadow));
    for (const wxRect& r : {LeftArrowRect(), RightArrowRect()}) dc.DrawRectangle(r);
    // Small triangles pointing left and right.
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
    const wxRect left = LeftArrowRect(), right = RightArrowRect();
    const int middle = left.y + left.height / 2;
    const wxPoint leftArrow[] = {{left.x + 6, middle}, {left.x + 11, middle - 5}, {left.x + 11, middle + 5}};
    const wxPoint rightArrow[] = {{right.x + 12, middle}, {right.x + 7, middle - 5}, {right.x + 7, middle + 5}};
    dc.DrawPolygon(3, leftArrow);
    dc.DrawPolygon(3, rightArrow);
}
