/*
 * Fills three option pages and keeps their controls in step with the preferences and the plug-in
 * lists. Automation and tagging tie controls to preference keys through binding tables; on the
 * automation page one folder box and one action list serve three categories of files, because
 * choosing a category swaps the keys in the first two rows. The plug-in page keeps no list of its
 * own: a tree item carries a plug-in's kind and index packed into one number, which is unpacked
 * again for calls to WinampPluginControl. That index is a position in the list, so the tree is
 * refilled after a rescan.
 */
#include "gui/tasking_sub_pages.h"

#include "core/engine/winamp_plugin_control.h"
#include "core/files/file_moves.h"
#include "core/prefs/pref_access.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"

#include <wx/treectrl.h>

#include <new>

namespace {

// Output names: '/' makes a folder level.
constexpr const char* kNameTemplates =
    "$(Artist) - $(Title)|$(Artist) - $(Album) - $(Title)|$(Artist)/$(Title)|$(Artist)/$(Artist) - $(Title)|"
    "$(Artist)/$(Track). $(Title)|$(Artist)/$(Album)/$(Title)|$(Artist)/$(Album)/$(Track). $(Title)|"
    "$(Year)/$(Artist) - $(Title)|$(Year)/$(Artist)/$(Title)|$(Genre)/$(Artist) - $(Title)|"
    "$(Genre)/$(Artist)/$(Title)|$(NowYear)$(NowMonth)$(NowDay)-$(NowHour)$(NowMin)$(NowSec)|"
    "$(SourceFileName)_$(PresetFileName)|DSC$(%05d)";
constexpr const char* kCustomPreset = "Preset-$(SourceFileExt).xml";

// One entry of the category list: the key of its text, and the two preference keys that rows 0 and
// 1 of the automation bindings take on while it is chosen.
struct RelocationCategory {
    const char* text;
    const char* actionKey;
    const char* folderKey;
};
// The order is that of the category list. kOutputsCategory and the bound of 3 in OnSelChanged
// depend on it, so change them together.
constexpr RelocationCategory kCategories[] = {
    {"done_inputs", "overall.automation.relocInputs", "overall.automation.relocInputsPath"},
    {"error_inputs", "overall.automation.relocErrors", "overall.automation.relocErrorsPath"},
    {"done_outputs", "overall.automation.relocOutputs", "overall.automation.relocOutputsPath"},
};
constexpr int kOutputsCategory = 2;
// The positions must match the three constants below, which are compared with the selection in the
// action list.
constexpr const char* kActions[] = {"no_action", "move_to", "copy_to", "delete"};
constexpr int kMoveAction = 1, kCopyAction = 2, kDeleteAction = 3;

// GetBindings returns a bare pointer without a count, so the empty row has to stay last to mark
// the end.
ControlBinding g_taggingBindings[] = {
    {.id = TaggingTransferCheck, .key = "overall.output.tag"},
    {},
};

// Stands for "no plug-in". A packed value cannot be -1 as long as the kinds are not negative.
constexpr int kRootParameter = -1;

// The tree control owns these objects and deletes them with their items, so nothing here frees
// them.
class PluginItemData final : public wxTreeItemData {
public:
    explicit PluginItemData(int parameter) : parameter(parameter) {}
    const int parameter;
};

wxTreeCtrl* TreeOf(CWindow& page) { return dynamic_cast<wxTreeCtrl*>(page.GetItem(PluginTree)); }

void RescanBoth() {
    WinampPluginControl(WinampDspPlugins, WinampPluginRescan, 0, nullptr, 0);
    WinampPluginControl(WinampInputPlugins, WinampPluginRescan, 0, nullptr, 0);
}

}  // namespace

// --- automation ---

CDlgAutomation::CDlgAutomation() {
    templateId = DialogAutomation;
    title = "automation";
    // The first two rows are later addressed by index, as bindings_[0] and bindings_[1], so the
    // folder and the action must stay there in this order. They start out with the keys of the
    // first category.
    const ControlBinding rows[] = {
        {.id = AutomationFolderEdit, .key = kCategories[0].folderKey},
        {.id = AutomationActionList, .key = kCategories[0].actionKey},
        {.id = AutomationPresetCombo, .key = "overall.automation.customPreset"},
        {.id = AutomationReportCheck, .key = "overall.automation.saveReport"},
        {.id = AutomationFormatCheck, .key = "overall.automation.formatting"},
        {.id = AutomationTemplateCombo, .key = "overall.automation.fileNameFormat"},
        {.id = AutomationKeepDirCheck, .key = "overall.automation.dupDir"},
        {.id = AutomationAutoTaskButton, .key = "overall.automation.autoTask"},
        {},
    };
    // Eight rows and the empty end row fill the nine places of bindings_ exactly; another row
    // needs a larger array in the header.
    std::copy(std::begin(rows), std::end(rows), bindings_);
}

// The lists get their entries first, because a selection can only be shown among entries that
// exist. The closing call to OnSelChanged then loads the values of the first category.
bool CDlgAutomation::OnInit() {
    FillCombo(AutomationPresetCombo, kCustomPreset, 0);
    FillCombo(AutomationTemplateCombo, kNameTemplates, 0);
    if (WindowHandle actions = GetItem(AutomationActionList)) {
        ClearItems(actions);
        for (const char* key : kActions) AddItemString(actions, GuiText(key));
    }
    if (WindowHandle categories = GetItem(AutomationCategoryList)) {
        ClearItems(categories);
        for (const RelocationCategory& category : kCategories) AddItemString(categories, GuiText(category.text));
        SetSelection(categories, 0);
    }
    OnSelChanged(AutomationCategoryList);
    return true;
}

// The template and the keep-folder check box exclude each other: just one of them is enabled,
// depending on the formatting preference.
void CDlgAutomation::OnUpdate() {
    const bool formatting = GetPrefInt("overall.automation.formatting") != 0;
    EnableItem(AutomationTemplateCombo, formatting);
    EnableItem(AutomationKeepDirCheck, !formatting);
    // There is no separate on/off preference for the custom preset: an empty name means off, and
    // the check box is derived from that.
    const bool preset = *GetPrefString("overall.automation.customPreset") != '\0';
    EnableItem(AutomationPresetCombo, preset);
    // The counter is raised around the change so that a handler that tests it can tell this change
    // from a click by the user.
    ++updating;
    SetCheck(AutomationPresetCheck, preset);
    --updating;
    // The action is read from the list and not from the preference, so the list must already show
    // the stored action. Only moving and copying need a target folder.
    const int action = GetCurSel(AutomationActionList);
    const bool toFolder = action == kMoveAction || action == kCopyAction;
    EnableItem(AutomationFolderEdit, toFolder);
    EnableItem(AutomationFolderButton, toFolder);
}

bool CDlgAutomation::OnSelChanged(int id) {
    if (id == AutomationCategoryList) {
        const int chosen = GetCurSel(AutomationCategoryList);
        // With nothing selected the index is negative, and the first category is used instead.
        const RelocationCategory& category = kCategories[chosen >= 0 && chosen < 3 ? chosen : 0];
        // Both keys have to be swapped before UpdateControls runs, or it would still work with
        // those of the category chosen before.
        bindings_[0].key = category.folderKey;
        bindings_[1].key = category.actionKey;
        EditMarker() = {hwnd, 0};
        UpdateControls();
        return true;
    }
    if (id == AutomationActionList) {
        // The first two categories are input files, so choosing to delete them brings up a notice.
        // Deleting outputs does not.
        if (GetCurSel(AutomationCategoryList) != kOutputsCategory && GetCurSel(AutomationActionList) == kDeleteAction)
            ShowMessageBox(hwnd, GuiText("delete_notice"), "Information", wxOK | wxICON_INFORMATION);
        return true;
    }
    return false;
}

bool CDlgAutomation::OnCommand(int id) {
    switch (id) {
        case AutomationPresetCheck: {
            // Clearing the box stores an empty name, which OnUpdate reads as off; ticking it
            // stores the text taken from the combo.
            const std::string preset = IsChecked(AutomationPresetCheck) ? GetComboText(AutomationPresetCombo, 0) : "";
            SetPrefString("overall.automation.customPreset", preset.c_str());
            OnUpdate();
            UpdateControls();
            return true;
        }
        case AutomationFolderButton:
            // Row 0 holds the folder key of the category in view, so the chosen folder goes to
            // that category alone.
            if (BrowseForPrefFolder(bindings_[0].key)) UpdateControls();
            return true;
        case AutomationReportCheck:
        case AutomationAutoTaskButton: UpdateControls(); return true;
        default: return false;
    }
}

// --- tagging ---

CDlgTagging::CDlgTagging() {
    templateId = DialogTagging;
    title = "text";
}

ControlBinding* CDlgTagging::GetBindings() { return g_taggingBindings; }

// --- plug-ins ---

CDlgPlugins::CDlgPlugins() {
    templateId = DialogPlugins;
    title = "plugins";
}

// The configure button's size is measured once and used by OnSize for all three buttons and the
// check box.
bool CDlgPlugins::OnInit() {
    if (WindowHandle button = GetItem(PluginConfigureButton)) {
        const wxSize size = button->GetClientSize();
        buttonWidth_ = size.x;
        buttonHeight_ = size.y;
    }
    return true;
}

// Stacks the controls from the bottom right corner upwards and gives the tree the rest. For a page
// of 400 by 300 and a button of 90 by 25, the tree is 307 wide, the buttons stand at x 310 and y
// 275, 250 and 225, and the check box at 311, 192.
bool CDlgPlugins::OnSize(int width, int height) {
    const int w = buttonWidth_, h = buttonHeight_;
    if (w <= 0 || h <= 0) return false;  // sized before OnInit measured the buttons
    // A page narrower than the button gives the tree a width of 0 instead of a negative one.
    if (WindowHandle tree = GetItem(PluginTree)) tree->SetSize(0, 0, std::max(0, width - w - 3), height);
    const int x = width - w;
    if (WindowHandle b = GetItem(PluginConfigureButton)) b->SetSize(x, height - h, w, h);
    if (WindowHandle b = GetItem(PluginRescanButton)) b->SetSize(x, height - 2 * h, w, h);
    if (WindowHandle b = GetItem(PluginAddButton)) b->SetSize(x, height - 3 * h, w, h);
    if (WindowHandle box = GetItem(PluginEnabledCheck)) box->SetSize(x + 1, height - 4 * h - 8, w, h);
    return true;
}

void CDlgPlugins::FillTree() {
    wxTreeCtrl* tree = TreeOf(*this);
    if (!tree) return;
    tree->DeleteAllItems();
    // A wxTreeCtrl has a single root, so the two visible lists hang below an empty one.
    const wxTreeItemId hidden = tree->AddRoot(wxEmptyString);
    for (int kind : {static_cast<int>(WinampDspPlugins), static_cast<int>(WinampInputPlugins)}) {
        const char* rootText = GuiText(kind == WinampDspPlugins ? "dsp_plugins" : "in_plugins");
        const wxTreeItemId root =
            tree->AppendItem(hidden, wxString::FromUTF8(rootText), -1, -1, new PluginItemData(kRootParameter));
        char name[256];
        // The list ends at the first index that yields no name. The bound keeps the index within
        // the low 16 bits, or it would spill into the kind: kind 1 and index 3 pack to 65539, from
        // which >> 16 gives 1 and & 0xFFFF gives 3.
        for (int index = 0; index < 0x10000 && WinampPluginControl(kind, WinampPluginName, index, name, sizeof name);
             ++index)
            tree->AppendItem(root, wxString::FromUTF8(name), -1, -1, new PluginItemData(kind << 16 | index));
        tree->Expand(root);
    }
}

int CDlgPlugins::SelectedParameter() {
    wxTreeCtrl* tree = TreeOf(*this);
    if (!tree) return kRootParameter;
    const wxTreeItemId item = tree->GetSelection();
    auto* data = item.IsOk() ? dynamic_cast<PluginItemData*>(tree->GetItemData(item)) : nullptr;
    return data ? data->parameter : kRootParameter;
}

void CDlgPlugins::OnUpdate() {
    // The tree is filled at the first update; later ones leave it alone, which keeps the selection
    // that the check box below depends on.
    if (treeEmpty_) {
        FillTree();
        treeEmpty_ = false;
    }
    const int parameter = SelectedParameter();
    if (parameter == kRootParameter) {
        EnableItem(PluginEnabledCheck, false);
        return;
    }
    EnableItem(PluginEnabledCheck, true);
    ++updating;
    SetCheck(PluginEnabledCheck, WinampPluginControl(parameter >> 16, WinampPluginEnabled, parameter & 0xFFFF,
                                                     nullptr, 0) != 0);
    --updating;
}

bool CDlgPlugins::OnNotify(const NotifyHeader* header) {
    // A new selection changes which plug-in the check box speaks for, so its state is asked again.
    if (header && header->idFrom == PluginTree && header->code == NotifyTreeSelChanged) OnUpdate();
    return false;
}

bool CDlgPlugins::OnClicked(int id, int, WindowHandle) {
    const int parameter = SelectedParameter();
    switch (id) {
        case PluginRescanButton:
            RescanBoth();
            FillTree();
            break;
        case PluginConfigureButton:
            if (parameter != kRootParameter)
                WinampPluginControl(parameter >> 16, WinampPluginConfigure, parameter & 0xFFFF, nullptr, 0);
            break;
        case PluginEnabledCheck:
            // OnUpdate sets this check box itself; without the test of updating, that could be
            // written back as if the user had clicked.
            if (parameter != kRootParameter && !updating) {
                // The new state travels in the buffer argument: a pointer to "1" for on, null for
                // off.
                char on[] = "1";
                WinampPluginControl(parameter >> 16, WinampPluginSetEnabled, parameter & 0xFFFF,
                                    IsChecked(PluginEnabledCheck) ? on : nullptr, 0);
            }
            break;
        case PluginAddButton: AddPlugin(); break;
        default: break;
    }
    return true;
}

void CDlgPlugins::AddPlugin() {
    FileChoice choice;
    choice.title = GuiText("add_plugin");
    choice.filter = "Plugin Files (*.so)|*.so|All Files|*";
    choice.initial = GetPrefString("audiosrc.winamp.dir");
    std::string chosen;
    // A cancelled dialog ends here without a message.
    if (!ChooseFile(hwnd, choice, chosen) || chosen.empty()) return;
    if (CopyPluginIntoFolder(chosen, GetPrefString("audiosrc.winamp.dir")).empty()) {
        ShowMessageBox(hwnd, GuiText("plugin_copy_failed"), GuiText("add_plugin"), wxOK | wxICON_ERROR);
        return;
    }
    // The core has to rescan before the tree is refilled, since FillTree shows only what the core
    // lists.
    RescanBoth();
    FillTree();
}

// "/tmp/a.so" and the folder "/opt/plug" give "/opt/plug/a.so". A path that ends in a slash has no
// name and yields "", as an empty folder does.
std::string CopyPluginIntoFolder(const std::string& file, const std::string& folder) {
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty() || folder.empty()) return std::string();
    std::string target = folder;
    if (target.back() != '/') target += '/';
    target += name;
    return CopyFileNoReplace(file, target) == 0 ? target : std::string();
}

COptionTab* CreateTaskingSubTab(int index) {
    switch (index) {
        case 1: return new (std::nothrow) CDlgTagging;
        case 2: return new (std::nothrow) CDlgPlugins;
        default: return new (std::nothrow) CDlgAutomation;
    }
}
