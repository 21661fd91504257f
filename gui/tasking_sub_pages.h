// The tasking page's sub-pages: automation (output names from templates, a
// custom preset, relocation of finished files), tagging, and the Winamp
// plug-in lists.
#pragma once

#include "gui/option_tab.h"

#include <string>

enum TaskingSubPageId : int {
    DialogAutomation = 322,
    DialogTagging = 214,
    DialogPlugins = 305,
    AutomationFormatCheck = 1067,
    AutomationTemplateCombo = 1062,
    AutomationPresetCheck = 1069,
    AutomationPresetCombo = 1109,
    AutomationKeepDirCheck = 1068,
    AutomationReportCheck = 1153,
    AutomationAutoTaskButton = 1154,
    AutomationCategoryList = 1308,
    AutomationActionList = 1300,
    AutomationFolderEdit = 1309,
    AutomationFolderButton = 1078,
    TaggingTransferCheck = 1066,
    PluginTree = 1087,
    PluginConfigureButton = 1264,
    PluginAddButton = 1065,
    PluginRescanButton = 4,
    PluginEnabledCheck = 1265,
};

class CDlgAutomation final : public COptionTab {
public:
    CDlgAutomation();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override { return bindings_; }
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;

private:
    // Rows 0 and 1 (folder and action) follow the category list.
    ControlBinding bindings_[9];
};

class CDlgTagging final : public COptionTab {
public:
    CDlgTagging();
    ControlBinding* GetBindings() override;
};

class CDlgPlugins final : public COptionTab {
public:
    CDlgPlugins();

    bool OnInit() override;
    bool OnSize(int width, int height) override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnNotify(const NotifyHeader* header) override;
    void OnUpdate() override;
    bool FillsTabArea() override { return true; }

    // Both roots and their entries, asked of the core's lists afresh.
    void FillTree();
    // The selected item's parameter: -1 for a root or none, else kind << 16 | index.
    int SelectedParameter();

private:
    void AddPlugin();

    bool treeEmpty_ = true;
    int buttonWidth_ = 0;
    int buttonHeight_ = 0;
};

// The sub-page of that index (1 tagging, 2 plug-ins, any other automation);
// null only when memory runs out. The caller owns it.
COptionTab* CreateTaskingSubTab(int index);

// Copies a plug-in file into the plug-in folder under its own name, never over
// a file there; the path it was copied to, or "" when nothing was copied.
std::string CopyPluginIntoFolder(const std::string& file, const std::string& folder);
