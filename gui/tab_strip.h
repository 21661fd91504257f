// CTabStrip: a row of tabs over an area whose pages are separate child
// windows, placed by their owner's layout (a notebook would own and size
// them). Choosing a tab with the mouse sends EVT_TAB_STRIP_CHANGED with the
// strip's id; setting the selection from code sends nothing.
#pragma once

#include <wx/panel.h>

#include <string>
#include <vector>

wxDECLARE_EVENT(EVT_TAB_STRIP_CHANGED, wxCommandEvent);

class CTabStrip final : public wxPanel {
public:
    CTabStrip(wxWindow* parent, int id, const wxPoint& at, const wxSize& size);

    // Inserts before index (at the end when out of range); the index it got.
    int InsertTab(int index, const std::string& text);
    void DeleteAllTabs();
    int GetTabCount() const { return static_cast<int>(tabs_.size()); }
    std::string GetTabText(int index) const;
    // -1 when there are no tabs.
    int GetSelection() const { return selection_; }
    void SetSelection(int index);
    // The tab under a point of the strip, -1 for none.
    int HitTest(const wxPoint& at) const;
    // Selects the tab as a click would, event included.
    void ChooseTab(int index);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    wxRect TabRect(int index) const;

    std::vector<std::string> tabs_;
    int selection_ = -1;
};

// Gives a page's strip its sub-page titles, one tab each, and selects one of
// them. False, and nothing done, when tabControl is no tab strip.
bool FillTabStrip(wxWindow* tabControl, const std::vector<std::string>& titles, int selected);
