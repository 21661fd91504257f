// CDlgMain: the main window of the simple, normal and expert interface modes
// (dialog 101): the toolbar, the task list, the output folder, the tree that
// describes the selected task, the progress bars, the task mode, the option
// pages with their sub-pages, the expert strip with the log and command
// lines, the news strip and the status bar. GUI thread only.
#pragma once

#include "gui/dlg_main_base.h"
#include "gui/rss_feed.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class COptionTab;

// The controls of dialog 101 beyond the progress bars.
enum MainControlId : int {
    MainPlay = 3,
    MainInfo = 4,
    MainSettings = 5,
    MainNewsTree = 1001,
    MainAdd = 1002,
    MainRemove = 1024,
    MainOutputFolder = 1026,
    MainBrowseFolder = 1027,
    MainClear = 1028,
    MainOpenFolder = 1031,
    MainSubTabs = 1048,
    MainOptionTabs = 1049,
    MainExpertTabs = 1050,
    MainNewsTabs = 1051,
    MainTaskMode = 1072,
    MainLogEdit = 1085,
    MainDropBox = 1098,
    MainWizards = 1100,
    MainPause = 1105,
    MainStart = 1132,
    MainTaskProgressLabel = 1148,
    MainOverallProgressLabel = 1149,
    MainSeparator = 1150,
    MainTaskModeLabel = 1159,
    MainOutputLabel = 1191,
    MainDonate = 1214,
    MainRefreshNews = 1242,
    MainProperties = 1246,
};

class CDlgMain : public CDlgMainBase {
public:
    ~CDlgMain() override;

    WindowHandle CreateMainWindow() override;
    bool OnExit() override;
    bool OnInit() override;
    bool OnSize(int width, int height) override;
    bool OnMove(intptr_t position) override;
    bool OnNotify(const NotifyHeader* header) override;
    bool OnMouseMove(int x, int y, uint32_t keys) override;
    bool OnButtonUp(uint32_t keys, int x, int y) override;
    ControlBinding* GetBindings() override;
    bool OnSelChanged(int id) override;

    void Refresh(int32_t level) override;
    void ApplyUiMode() override;
    void RestoreLayout() override;
    void OnTranscodeStarted(bool resumed) override;
    void OnTranscodeStopped() override;
    // The statistics window's run counters.
    void UpdateStats() override;
    void ShowLog(const char* text) override;
    // Shows the frame in the frame preview (gui/frame_preview.h).
    void ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task) override;
    void ShowNewsChannel(int32_t index) override;
    // Loads the file as a preset over the reverted preferences; a file that
    // is missing or no sound preset changes nothing and answers false.
    bool LoadXmlFile(const char* path) override;

    void ShowOptionPage(int index);
    void CreateSubPage(int index);
    void LayoutSubPage();
    void ShowExpertView();

    // The seconds ShowNewsChannel picks item alternatives by; tests inject a clock.
    std::function<int64_t()> clockSeconds;

    int32_t currentPage = -1;
    int32_t expertView = 0;
    int32_t pageWidth = 0, pageHeight = 0;
    int32_t newsIndex = 0;
    int32_t opacity = 255;  // as last set from "overall.ui.param"; 255 opaque
    COptionTab* subPage = nullptr;

private:
    void PlaceToolbar();
    void FillSourceTree();
    void FillNewsChannel(const FeedChannel& channel);
    void FillNewsItems(const std::vector<FeedItem>& items);
    void StartNewsLoader();
    void JoinNewsLoader();
    void ShowNewsTip(TreeNotify& notify);
    void OpenNewsItem(const TreeNotify& notify);
    // The page window of a slot of the page table, placed inside a strip.
    void PlacePage(CDialogWindow& page, WindowHandle strip);

    WindowHandle optionTabs_ = nullptr;
    WindowHandle subTabs_ = nullptr;
    int logHeight_ = 0, expertHeight_ = 0, newsTreeHeight_ = 0, newsStripHeight_ = 0;
    int pageTabIndex_[12] = {};  // the page shown by each tab of the option strip
    int pageTabCount_ = 0;
    std::thread newsLoader_;
    std::shared_ptr<std::atomic<bool>> newsLoaderDone_;
    // Calls posted by the loader run only while this object lives.
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};
