#include "gui/tab_strip.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_TAB_STRIP_CHANGED, wxCommandEvent);

namespace {
constexpr int kTabHeight = 22;
constexpr int kTabPadding = 16;
}  // namespace

CTabStrip::CTabStrip(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
    : wxPanel(parent, id, at, size, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE) {
    Bind(wxEVT_PAINT, &CTabStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTabStrip::OnLeftDown, this);
}

int CTabStrip::InsertTab(int index, const std::string& text) {
    if (index < 0 || index > GetTabCount()) index = GetTabCount();
    tabs_.insert(tabs_.begin() + index, text);
    if (selection_ < 0) selection_ = 0;
    else if (index <= selection_ && GetTabCount() > 1) ++selection_;
    Refresh();
    return index;
}

void CTabStrip::DeleteAllTabs() {
    tabs_.clear();
    selection_ = -1;
    Refresh();
}

std::string CTabStrip::GetTabText(int index) const {
    return index >= 0 && index < GetTabCount() ? tabs_[static_cast<size_t>(index)] : std::string();
}

void CTabStrip::SetSelection(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    selection_ = index;
    Refresh();
}

wxRect CTabStrip::TabRect(int index) const {
    int x = 2;
    for (int i = 0; i < index; ++i) x += GetTextExtent(wxString::FromUTF8(tabs_[static_cast<size_t>(i)])).x + kTabPadding;
    int width = GetTextExtent(wxString::FromUTF8(tabs_[static_cast<size_t>(index)])).x + kTabPadding;
    return wxRect(x, 0, width, kTabHeight);
}

int CTabStrip::HitTest(const wxPoint& at) const {
    for (int i = 0; i < GetTabCount(); ++i)
        if (TabRect(i).Contains(at)) return i;
    return -1;
}

void CTabStrip::ChooseTab(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    SetSelection(index);
    wxCommandEvent event(EVT_TAB_STRIP_CHANGED, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    ProcessWindowEvent(event);
}

bool FillTabStrip(wxWindow* tabControl, const std::vector<std::string>& titles, int selected) {
    auto* strip = dynamic_cast<CTabStrip*>(tabControl);
    if (!strip) return false;
    strip->DeleteAllTabs();
    for (const std::string& title : titles) strip->InsertTab(strip->GetTabCount(), title);
    strip->SetSelection(selected);
    return true;
}

void CTabStrip::OnLeftDown(wxMouseEvent& event) {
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
    dc.DrawRectangle(0, kTabHeight - 1, size.x, size.y - kTabHeight + 1);
    for (int i = 0; i < GetTabCount(); ++i) {
        wxRect r = TabRect(i);
        const bool chosen = i == selection_;
        dc.SetBrush(wxBrush(chosen ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : face));
        dc.DrawRectangle(r.x, r.y + (chosen ? 0 : 2), r.width, r.height - (chosen ? 0 : 2));
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        wxString text = wxString::FromUTF8(tabs_[static_cast<size_t>(i)]);
        wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, r.x + (r.width - extent.x) / 2, r.y + (r.height - extent.y) / 2);
    }
}
