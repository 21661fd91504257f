// CTabStrip: a row of tabs over an area whose pages are separate child
// windows, placed by their owner's layout (a notebook would own and size
// them). Choosing a tab with the mouse sends EVT_TAB_STRIP_CHANGED with the
// strip's id; setting the selection from code sends nothing. A row wider
// than the strip gets a pair of arrows at its right end that scroll it by
// one tab, and the chosen tab is scrolled into view.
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
    // The tab under a point of the strip, -1 for none (also over the arrows).
    int HitTest(const wxPoint& at) const;
    // The first tab shown; above 0 once the row was scrolled.
    int GetFirstShown() const { return first_; }
    // Scrolls the row by one tab (-1 left, 1 right) as the arrows do, within its ends.
    void ScrollTabs(int step);
    // Where the tab is drawn; empty for a tab scrolled off to the left.
    wxRect TabRect(int index) const;
    // The arrows' rectangles; empty while the row fits.
    wxRect LeftArrowRect() const;
    wxRect RightArrowRect() const;
    // Selects the tab as a click would, event included.
    void ChooseTab(int index);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    bool Overflows() const;
    // The width the tabs may take: the strip's, less the arrows when they are shown.
    int TabAreaWidth() const;
    void ScrollIntoView(int index);

    std::vector<std::string> tabs_;
    int selection_ = -1;
    int first_ = 0;
};

// Gives a page's strip its sub-page titles, one tab each, and selects one of
// them. False, and nothing done, when tabControl is no tab strip.
bool FillTabStrip(wxWindow* tabControl, const std::vector<std::string>& titles, int selected);
