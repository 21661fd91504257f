/*
 * Rebuilds a tree describing the outcome for the current task at each refresh, and stretches it
 * over the whole page.
 */
#include "gui/dlg_summary.h"

#include "gui/gui_helpers.h"
#include "gui/resource_ids.h"
#include "gui/summary_tree.h"

#include <wx/treectrl.h>

CDlgSummary::CDlgSummary() {
    templateId = DialogSummary;
    title = "summary";
}

void CDlgSummary::OnUpdate() {
    auto* tree = dynamic_cast<wxTreeCtrl*>(GetItem(SummaryTree));
    if (!tree) return;
    Task* task = GetCurrentTask();
    // Cleared first, or each refresh would add its entries below the old ones.
    tree->DeleteAllItems();
    TreeSummarySink sink(tree);
    FillTargetSummary(sink, task);
}

bool CDlgSummary::OnSize(int width, int height) {
    if (WindowHandle tree = GetItem(SummaryTree)) tree->SetSize(0, 0, width, height);
    return true;
}
