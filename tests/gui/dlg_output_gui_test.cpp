// The tasking page and its automation, tagging and plug-in pages on the
// virtual display: the cores per kind (4 and 20 cores), the speed limit and
// its live factor, the relocation rows and the delete notice, the plug-in
// lists (installed by the test) and adding a plug-in file.
#include "core/engine/source_hooks.h"
#include "core/engine/winamp_plugin_control.h"
#include "gui/dlg_output.h"
#include "gui/tasking_sub_pages.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/support/temp_dir.h"

#include <wx/slider.h>
#include <wx/treectrl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Open casts the page at this index to CDlgOutput and fails when it is another one.
constexpr int kTaskingPage = 1;

// A file that cannot be opened gives an empty string, so a missing copy shows up as a failed
// comparison with the expected text.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stands in for the plug-in loader, which is not built yet: two DSP and two
// input plug-ins, switched by the name lists the rescan passes.
void FakePluginLoader(const char*, const char* disabledInputs, const char* enabledDsp, void*) {
    // The two lists have opposite senses: a DSP plug-in is on when its name is listed, an input
    // plug-in is on when it is not. With "dsp_echo.so" and "in_midi.so" as the lists, echo and
    // tone are on, gain and midi are off.
    std::vector<WinampPluginEntry> dsp, input;
    for (const char* file : {"dsp_echo.so", "dsp_gain.so"})
        dsp.push_back({file, std::string("DSP ") + file, WinampListNames(enabledDsp, file)});
    for (const char* file : {"in_tone.so", "in_midi.so"})
        input.push_back({file, std::string("Input ") + file, !WinampListNames(disabledInputs, file)});
    // Both kinds are published on each call, whichever one was rescanned. The position in the
    // vector is the index the tests use later: echo 0 and gain 1, tone 0 and midi 1.
    PublishWinampPlugins(WinampDspPlugins, std::move(dsp));
    PublishWinampPlugins(WinampInputPlugins, std::move(input));
}

// The path ChoosePlugin hands back; empty plays a cancelled dialog. It is a global because the
// chooser is a plain function.
std::string g_chosenPlugin;
// What the page last asked the chooser for, kept so that a test can check the title and the
// starting folder.
FileChoice g_pluginChoice;
// Answers at once in place of a file dialog. The request is recorded even when the answer is a
// cancel.
bool ChoosePlugin(WindowHandle, const FileChoice& choice, std::string& chosen) {
    g_pluginChoice = choice;
    chosen = g_chosenPlugin;
    return !chosen.empty();
}

// Prepares preferences, engine state and host, but leaves opening the page to the test through
// Open. A test can therefore choose the number of cores, or publish plug-ins, before the page is
// built.
class TaskingPageGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        OptionPageGuiTest::SetUp();
        // Each test starts from the shipped defaults; a load that fails ends the test here, before
        // any value is relied on.
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        AppHost().processorCount = 4;
    }
    void Open(int cores) {
        // Set before the page opens, because the page enables its core boxes by this count.
        AppHost().processorCount = cores;
        ASSERT_NO_FATAL_FAILURE(OpenPage(kTaskingPage));
        tasking_ = dynamic_cast<CDlgOutput*>(page_);
        ASSERT_NE(nullptr, tasking_);
    }
    void TearDown() override {
        ClosePage();
        // Hooks, plug-in lists, chooser and live speed outlive the page, so they are cleared here
        // to keep one test from leaking into the next. The page is closed first, while they are
        // still in place.
        SetSourceHooks({});
        PublishWinampPlugins(WinampDspPlugins, {});
        PublishWinampPlugins(WinampInputPlugins, {});
        SetFileChooser(nullptr);
        SetBrowseForPathHook(nullptr);
        AppHost().encodingSpeed = 0.0f;
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        OptionPageGuiTest::TearDown();
    }
    // The ids of the core boxes are consecutive, so the core number is simply added to the first.
    bool Box(int core) { return tasking_->IsChecked(TaskingFirstCoreBox + core); }
    // Sends the final "changed" event of a drag, with the position it ended on.
    void Scroll(int position) {
        gui_test::SendScroll(dynamic_cast<wxSlider*>(tasking_->GetItem(TaskingSpeedTrackBar)),
                             wxEVT_SCROLL_CHANGED, position);
    }
    // Null when entry 2 is not the plug-in page, so callers assert on the result before using it.
    CDlgPlugins* OpenPlugins() {
        main_->CreateSubPage(2);
        return dynamic_cast<CDlgPlugins*>(Sub());
    }
    // Selects the tree item of that text as the user would.
    static bool SelectPlugin(CDlgPlugins& page, const std::string& text) {
        auto* tree = dynamic_cast<wxTreeCtrl*>(page.GetItem(PluginTree));
        // Two cookies, because the walk over the children runs inside the walk over the headings
        // and each needs its own place.
        wxTreeItemIdValue rootCookie, cookie;
        // The tree's own root is skipped; its children are the two headings the page shows.
        for (wxTreeItemId root = tree->GetFirstChild(tree->GetRootItem(), rootCookie); root.IsOk();
             root = tree->GetNextChild(tree->GetRootItem(), rootCookie))
            for (wxTreeItemId item = root; item.IsOk();
                 item = item == root ? tree->GetFirstChild(root, cookie) : tree->GetNextChild(root, cookie))
                if (tree->GetItemText(item).utf8_string() == text) {
                    tree->SelectItem(item);
                    // The page is told of the selection through a notification built by hand; the
                    // header lives on the stack and needs to last only for this call.
                    NotifyHeader header{.from = tree, .idFrom = PluginTree, .code = NotifyTreeSelChanged};
                    page.OnNotify(&header);
                    return true;
                }
        // No item has that text. Callers assert on this, as the steps after it would act on the
        // earlier selection.
        return false;
    }
    // Flattens the tree in display order. Plug-ins are indented by two spaces, so a comparison of
    // the list also shows which heading each one hangs under.
    static std::vector<std::string> TreeTexts(CDlgPlugins& page) {
        auto* tree = dynamic_cast<wxTreeCtrl*>(page.GetItem(PluginTree));
        std::vector<std::string> texts;
        wxTreeItemIdValue rootCookie, cookie;
        for (wxTreeItemId root = tree->GetFirstChild(tree->GetRootItem(), rootCookie); root.IsOk();
             root = tree->GetNextChild(tree->GetRootItem(), rootCookie)) {
            texts.push_back(tree->GetItemText(root).utf8_string());
            for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
                 item = tree->GetNextChild(root, cookie))
                texts.push_back("  " + tree->GetItemText(item).utf8_string());
        }
        return texts;
    }
    // The object page_ points to, seen as its real type; null until Open has run.
    CDlgOutput* tasking_ = nullptr;
};

TEST_F(TaskingPageGuiTest, ThePageAndItsSubPagesOpenWithTheirControlsAndThePluginPageFillsTheArea) {
    VELQ_REQUIRE_TOOL("import");
    ASSERT_NO_FATAL_FAILURE(Open(4));
    ExpectControls(*tasking_, {TaskingTestPhaseCheck, TaskingSpeedCheck, TaskingSpeedTrackBar, TaskingTempFolderEdit,
                               TaskingBrowseButton, TaskingDefaultButton, TaskingOverwriteList, TaskingParallelList,
                               TaskingPriorityList, TaskingCoreKindList, TaskingAllCoresBox});
    // A box exists for each of the kCoreBoxCount positions whatever the host has; those past the
    // last core are disabled and not left out.
    for (int core = 0; core < kCoreBoxCount; ++core) {
        ASSERT_NE(nullptr, tasking_->GetItem(TaskingFirstCoreBox + core));
        EXPECT_EQ(core < 4, tasking_->GetItem(TaskingFirstCoreBox + core)->IsEnabled()) << core;
    }
    ExpectDrawn(tasking_->hwnd);
    // The kind list starts on the video encoder, which is why the core tests below work on the
    // video key without picking a kind first.
    EXPECT_EQ("Video encoder", tasking_->GetComboText(TaskingCoreKindList, -1));
    EXPECT_EQ("1 job", tasking_->GetComboText(TaskingParallelList, 0));
    EXPECT_EQ("2 jobs", tasking_->GetComboText(TaskingParallelList, 1));
    EXPECT_EQ("Skip", tasking_->GetComboText(TaskingOverwriteList, 3));

    // Opening the tasking page also opens its first entry, so Sub() is the automation page without
    // a call to CreateSubPage.
    ASSERT_EQ(3, SubTabs()->GetTabCount());
    EXPECT_EQ("Automation", SubTabs()->GetTabText(0));
    ASSERT_NE(nullptr, dynamic_cast<CDlgAutomation*>(Sub()));
    ExpectControls(*Sub(), {AutomationFormatCheck, AutomationTemplateCombo, AutomationPresetCheck,
                            AutomationPresetCombo, AutomationKeepDirCheck, AutomationReportCheck,
                            AutomationAutoTaskButton, AutomationCategoryList, AutomationActionList,
                            AutomationFolderEdit, AutomationFolderButton});
    EXPECT_EQ("$(Artist)/$(Title)", Sub()->GetComboText(AutomationTemplateCombo, 2)) << "'/' makes the folder level";
    main_->CreateSubPage(1);
    ASSERT_NE(nullptr, dynamic_cast<CDlgTagging*>(Sub()));
    ExpectControls(*Sub(), {TaggingTransferCheck});
    CDlgPlugins* plugins = OpenPlugins();
    ASSERT_NE(nullptr, plugins);
    ExpectControls(*plugins, {PluginTree, PluginConfigureButton, PluginAddButton, PluginRescanButton,
                              PluginEnabledCheck});
    EXPECT_EQ((std::vector<std::string>{"DSP plug-ins", "Input plug-ins"}), TreeTexts(*plugins))
        << "without a loader: two empty roots";
    // The plug-in page has to grow with the tab area, less 8 in width and 28 in height: an area of
    // 400 by 300 gives a page of 392 by 272.
    const wxSize area = SubTabs()->GetSize(), shown = plugins->hwnd->GetSize();
    EXPECT_EQ(area.x - 8, shown.x);
    EXPECT_EQ(area.y - 28, shown.y);
    ExpectDrawn(plugins->hwnd);
}

TEST_F(TaskingPageGuiTest, CoreBoxesOfFourCoresStoreTheirMaskAndEveryCoreStoresZero) {
    ASSERT_NO_FATAL_FAILURE(Open(4));
    // Bit n stands for core n, so 1 means core 0 alone.
    SetPrefInt("overall.video.encAffinity", 1);
    // Writing a preference does not refresh the page; without this call the boxes would still show
    // the earlier mask.
    tasking_->UpdateControls();
    EXPECT_TRUE(Box(0));
    EXPECT_FALSE(Box(1));
    EXPECT_FALSE(tasking_->IsChecked(TaskingAllCoresBox));
    // Adds bit 1 to the stored 1, which gives 3.
    Tick(*tasking_, TaskingFirstCoreBox + 1, true);
    EXPECT_EQ(3, GetPrefInt("overall.video.encAffinity"));
    // The mask grows to 7 and then to 15. As 15 is each of the four cores, it is stored as 0, the
    // value for "no restriction", and the boxes must still show as ticked.
    Tick(*tasking_, TaskingFirstCoreBox + 2, true);
    Tick(*tasking_, TaskingFirstCoreBox + 3, true);
    EXPECT_EQ(0, GetPrefInt("overall.video.encAffinity"));
    for (int core = 0; core < 4; ++core) EXPECT_TRUE(Box(core)) << core;
    EXPECT_TRUE(tasking_->IsChecked(TaskingAllCoresBox));

    // Another kind shows and stores its own key; "_all_cores" stores 0.
    Pick(*tasking_, TaskingCoreKindList, 0);
    // The stored 0 is first read as 15, then bit 0 is taken away: 14. The video key has to stay as
    // it was.
    Tick(*tasking_, TaskingFirstCoreBox + 0, false);
    EXPECT_EQ(14, GetPrefInt("overall.audio.encAffinity"));
    EXPECT_EQ(0, GetPrefInt("overall.video.encAffinity"));
    Tick(*tasking_, TaskingAllCoresBox, true);
    EXPECT_EQ(0, GetPrefInt("overall.audio.encAffinity"));
    EXPECT_TRUE(Box(0));
}

TEST_F(TaskingPageGuiTest, ATwentyCoreHostKeepsTheCoresWithoutABox) {
    ASSERT_NO_FATAL_FAILURE(Open(20));
    // Cores 16 to 19 have no box on the page, so nothing there shows them; the edits below must
    // carry their bits along unchanged.
    SetPrefInt("overall.video.encAffinity", 0xF0001);  // cores 0 and 16 to 19
    tasking_->UpdateControls();
    Tick(*tasking_, TaskingFirstCoreBox + 1, true);
    EXPECT_EQ(0xF0003, GetPrefInt("overall.video.encAffinity"));
    Tick(*tasking_, TaskingFirstCoreBox + 0, false);
    EXPECT_EQ(0xF0002, GetPrefInt("overall.video.encAffinity"));
    // The boxes add the low sixteen bits to 0xF0002, which gives 0xFFFFF. That is the full set of
    // twenty cores and so becomes 0.
    for (int core = 0; core < kCoreBoxCount; ++core) Tick(*tasking_, TaskingFirstCoreBox + core, true);
    EXPECT_EQ(0, GetPrefInt("overall.video.encAffinity")) << "every core, not 0xFFFF";

    SetPrefInt("overall.video.encAffinity", 0);
    tasking_->UpdateControls();
    // From 0, read as 0xFFFFF, bit 5 (0x20) is removed: 0xFFFDF. The cores without a box stay in
    // the mask.
    Tick(*tasking_, TaskingFirstCoreBox + 5, false);
    EXPECT_EQ(0xFFFDF, GetPrefInt("overall.video.encAffinity")) << "0 read as all twenty cores";
}

// Checks the mask arithmetic without a page. A stored 0 is widened to the full set before the bit
// changes, and a full set goes back to 0: 7 with core 3 added is 15 on four cores, hence 0. On a
// host with one core, clearing its bit leaves 0, which again means that core, so it cannot be
// switched off.
TEST(CoreMaskTest, OnlyTheBoxesBitChangesAndAFullSetIsZero) {
    // The last two rows are hosts with more cores than the mask has room for. The full set then
    // stops at 31 bits, 0x7FFFFFFF, which still fits a positive int preference: without core 2 it
    // is 0x7FFFFFFB, and 0x7FFFFFFE with core 0 added is full and becomes 0.
    struct Case {
        uint32_t stored;
        int cores, core;
        bool on;
        uint32_t expected;
    } cases[] = {
        {1, 4, 1, true, 3},          {7, 4, 3, true, 0},           {0, 4, 0, false, 0xE},
        {0, 1, 0, false, 0},         {0xF0000, 20, 0, true, 0xF0001}, {0xFFFFE, 20, 0, true, 0},
        {0, 40, 2, false, 0x7FFFFFFB}, {0x7FFFFFFE, 40, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ChangedCoreMask(c.stored, c.cores, c.core, c.on)) << c.stored << " " << c.core;
}

TEST_F(TaskingPageGuiTest, TheSpeedBarAndBoxStoreTheFactorAndTheLiveFactor) {
    ASSERT_NO_FATAL_FAILURE(Open(4));
    // Switching the limit on starts at normal speed, factor 1, and frees the slider.
    Tick(*tasking_, TaskingSpeedCheck, true);
    EXPECT_FLOAT_EQ(1.0f, GetPrefFloat("overall.generic.encodingSpeed"));
    EXPECT_TRUE(tasking_->GetItem(TaskingSpeedTrackBar)->IsEnabled());
    // The factor is a tenth of the position, so 25 gives 2.5 and 160 gives 16. Position 0 is the
    // exception: it gives 0.05 and not 0, because 0 stands for no limit. The label has one
    // decimal, so 0.05 is shown as 0.1X.
    struct Case {
        int position;
        float factor;
        const char* shown;
    } cases[] = {{0, 0.05f, "Limit speed (0.1X)"}, {25, 2.5f, "Limit speed (2.5X)"}, {160, 16.0f, "Limit speed (16.0X)"}};
    for (const Case& c : cases) {
        Scroll(c.position);
        EXPECT_FLOAT_EQ(c.factor, GetPrefFloat("overall.generic.encodingSpeed")) << c.position;
        // The host holds its own copy of the factor beside the preference, and a scroll has to
        // change both.
        EXPECT_FLOAT_EQ(c.factor, AppHost().encodingSpeed.load()) << c.position;
        EXPECT_EQ(c.shown, tasking_->GetItemText(TaskingSpeedCheck)) << c.position;
    }
    // Switching it off stores 0 in both places and takes the number out of the label.
    Tick(*tasking_, TaskingSpeedCheck, false);
    EXPECT_FLOAT_EQ(0.0f, GetPrefFloat("overall.generic.encodingSpeed"));
    EXPECT_FLOAT_EQ(0.0f, AppHost().encodingSpeed.load());
    EXPECT_EQ("Limit speed", tasking_->GetItemText(TaskingSpeedCheck));
    EXPECT_FALSE(tasking_->GetItem(TaskingSpeedTrackBar)->IsEnabled());
}

TEST_F(TaskingPageGuiTest, ParallelJobsPriorityOverwriteAndTheWorkingFolder) {
    ASSERT_NO_FATAL_FAILURE(Open(4));
    // Rows count from 0 but jobs from 1, so row 1 stores 2. The overwrite list below stores its
    // row number unchanged.
    Pick(*tasking_, TaskingParallelList, 1);
    EXPECT_EQ(2, GetPrefInt("overall.task.parallelize"));
    Pick(*tasking_, TaskingPriorityList, 1);
    EXPECT_STREQ("Lowest", GetPrefEnumText("overall.generic.priority", -1));
    Pick(*tasking_, TaskingOverwriteList, 3);
    EXPECT_EQ(3, GetPrefInt("overall.task.overwrite"));

    // Copied into a string now, because the typing below replaces the preference.
    const std::string original = GetPrefString("overall.task.tempdir");
    const std::string folder = home_.file("work");
    Type(*tasking_, TaskingTempFolderEdit, folder.c_str());
    EXPECT_EQ(folder + "/", GetPrefString("overall.task.tempdir")) << "a folder keeps its separator";
    // A chooser that returns 0 without touching the path plays a cancelled dialog.
    SetBrowseForPathHook([](const char*, std::string&) { return 0; });
    tasking_->OnClicked(TaskingBrowseButton, 0, tasking_->GetItem(TaskingBrowseButton));
    EXPECT_EQ(folder + "/", GetPrefString("overall.task.tempdir")) << "a cancelled chooser changes nothing";
    // The default button must bring back the value from before the typing, which came from the
    // loaded defaults.
    tasking_->OnClicked(TaskingDefaultButton, 0, tasking_->GetItem(TaskingDefaultButton));
    EXPECT_EQ(original, GetPrefString("overall.task.tempdir"));
}

TEST_F(TaskingPageGuiTest, RelocationRowsFollowTheCategoryAndDeletingSourcesIsNoticed) {
    ASSERT_NO_FATAL_FAILURE(Open(4));
    // The reference holds for the whole test because the sub page is not switched.
    CDialogWindow& automation = *Sub();
    // Each category has its own pair of keys. The notice is expected for inputs and errors, and
    // not for outputs.
    struct Case {
        int category;
        const char* actionKey;
        const char* folderKey;
        bool notice;
    } cases[] = {
        {0, "overall.automation.relocInputs", "overall.automation.relocInputsPath", true},
        {1, "overall.automation.relocErrors", "overall.automation.relocErrorsPath", true},
        {2, "overall.automation.relocOutputs", "overall.automation.relocOutputsPath", false},
    };
    for (const Case& c : cases) {
        Pick(automation, AutomationCategoryList, c.category);
        // Action 1 needs a folder and enables the field; action 3, picked further down, needs none
        // and disables it.
        Pick(automation, AutomationActionList, 1);
        EXPECT_EQ(1, GetPrefInt(c.actionKey)) << c.category;
        EXPECT_TRUE(automation.GetItem(AutomationFolderEdit)->IsEnabled());
        const std::string folder = home_.file("moved" + std::to_string(c.category));
        Type(automation, AutomationFolderEdit, folder.c_str());
        // Stored as typed: no separator is added here, unlike the working folder on the tasking
        // page.
        EXPECT_EQ(folder, GetPrefString(c.folderKey)) << c.category;
        std::string seen;
        {
            // The answer is arranged before the pick, because the message box would hold up the
            // test until someone closed it. The inner block ends the helper before seen is
            // compared.
            gui_test::Later later;
            AnswerBoxLater(later, seen);
            Pick(automation, AutomationActionList, 3);
            // Keeps events running for a while, so that a box which should not appear for outputs
            // would still be noticed.
            gui_test::PumpFor(600);
        }
        EXPECT_EQ(3, GetPrefInt(c.actionKey)) << c.category;
        EXPECT_FALSE(automation.GetItem(AutomationFolderEdit)->IsEnabled());
        // When no box came up, seen is still empty, and that is what the outputs row expects.
        EXPECT_EQ(c.notice ? std::string(GuiText("delete_notice")) : std::string(), seen) << c.category;
    }
    // The other categories kept what they were given.
    EXPECT_EQ(3, GetPrefInt("overall.automation.relocInputs"));
    // Going back to the inputs must load their stored action into the list, not keep the row left
    // by the outputs.
    Pick(automation, AutomationCategoryList, 0);
    EXPECT_EQ(3, automation.GetCurSel(AutomationActionList));
}

TEST_F(TaskingPageGuiTest, TheTemplateAndPresetRows) {
    ASSERT_NO_FATAL_FAILURE(Open(4));
    CDialogWindow& automation = *Sub();
    // The template and the keep-folder box exclude each other: ticking the first disables the
    // second.
    Tick(automation, AutomationFormatCheck, true);
    EXPECT_TRUE(automation.GetItem(AutomationTemplateCombo)->IsEnabled());
    EXPECT_FALSE(automation.GetItem(AutomationKeepDirCheck)->IsEnabled());
    Type(automation, AutomationTemplateCombo, "$(Artist) - $(Title)");
    EXPECT_STREQ("$(Artist) - $(Title)", GetPrefString("overall.automation.fileNameFormat"));
    // Ticking fills in a preset name that depends on the source's extension; unticking stores an
    // empty string, so the preference itself tells whether the row is on.
    Tick(automation, AutomationPresetCheck, true);
    EXPECT_STREQ("Preset-$(SourceFileExt).xml", GetPrefString("overall.automation.customPreset"));
    EXPECT_TRUE(automation.GetItem(AutomationPresetCombo)->IsEnabled());
    Tick(automation, AutomationPresetCheck, false);
    EXPECT_STREQ("", GetPrefString("overall.automation.customPreset"));
    automation.OnClicked(AutomationAutoTaskButton, 0, automation.GetItem(AutomationAutoTaskButton));
    EXPECT_EQ(1, GetPrefInt("overall.automation.autoTask"));
    // Sub() is the tagging page from here on, and the automation reference is not used again.
    main_->CreateSubPage(1);
    Tick(*Sub(), TaggingTransferCheck, false);
    EXPECT_EQ(0, GetPrefInt("overall.output.tag"));
}

TEST_F(TaskingPageGuiTest, UntickingAnInputPluginDisablesOnlyItAndRewritesItsList) {
    // The braces leave the other hooks empty; the plug-in loader is the one that gets a function.
    SourceHooks hooks{};
    hooks.loadWinampPlugins = FakePluginLoader;
    SetSourceHooks(hooks);
    // Set before the rescans, since these lists decide which plug-ins the loader reports as on:
    // echo of the DSP ones and tone of the inputs.
    SetPrefString("audiosrc.winamp.enabledDspPlugins", "dsp_echo.so");
    SetPrefString("audiosrc.winamp.disabledInPlugins", "in_midi.so");
    // Both kinds are published before the page opens, so its tree can show them.
    WinampPluginControl(WinampInputPlugins, WinampPluginRescan, 0, nullptr, 0);
    WinampPluginControl(WinampDspPlugins, WinampPluginRescan, 0, nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(Open(4));
    CDlgPlugins* plugins = OpenPlugins();
    ASSERT_NE(nullptr, plugins);
    EXPECT_EQ((std::vector<std::string>{"DSP plug-ins", "  DSP dsp_echo.so", "  DSP dsp_gain.so", "Input plug-ins",
                                        "  Input in_tone.so", "  Input in_midi.so"}),
              TreeTexts(*plugins));
    ASSERT_TRUE(SelectPlugin(*plugins, "Input in_tone.so"));
    EXPECT_TRUE(plugins->GetItem(PluginEnabledCheck)->IsEnabled());
    EXPECT_TRUE(plugins->IsChecked(PluginEnabledCheck));
    // The parameter packs the kind into the upper 16 bits and the index into the lower ones; tone
    // is the first input plug-in, hence index 0.
    EXPECT_EQ(WinampInputPlugins << 16 | 0, plugins->SelectedParameter());
    Tick(*plugins, PluginEnabledCheck, false);
    // Tone and echo both have index 0 in their own lists. If the kind were lost on the way, the
    // DSP plug-in would be switched off in place of the input one.
    EXPECT_EQ(0, WinampPluginControl(WinampInputPlugins, WinampPluginEnabled, 0, nullptr, 0));
    EXPECT_EQ(1, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 0, nullptr, 0)) << "DSP 0 stays";
    // Tone comes before midi although midi was stored first: the list is rebuilt in plug-in order
    // and not appended to.
    EXPECT_STREQ("in_tone.so;in_midi.so", GetPrefString("audiosrc.winamp.disabledInPlugins"));
    EXPECT_STREQ("dsp_echo.so", GetPrefString("audiosrc.winamp.enabledDspPlugins"));

    ASSERT_TRUE(SelectPlugin(*plugins, "DSP dsp_gain.so"));
    EXPECT_FALSE(plugins->IsChecked(PluginEnabledCheck));
    // For DSP plug-ins the list names those that are on, so a tick makes it longer, where for
    // inputs an untick did.
    Tick(*plugins, PluginEnabledCheck, true);
    EXPECT_STREQ("dsp_echo.so;dsp_gain.so", GetPrefString("audiosrc.winamp.enabledDspPlugins"));
    // A rescan reads the lists back as they were stored.
    plugins->OnClicked(PluginRescanButton, 0, nullptr);
    // The loader has just built its entries anew from the preferences, so these states can only
    // have come from the stored lists.
    EXPECT_EQ(0, WinampPluginControl(WinampInputPlugins, WinampPluginEnabled, 0, nullptr, 0));
    EXPECT_EQ(1, WinampPluginControl(WinampDspPlugins, WinampPluginEnabled, 1, nullptr, 0));
    ASSERT_TRUE(SelectPlugin(*plugins, "Input plug-ins"));
    EXPECT_FALSE(plugins->GetItem(PluginEnabledCheck)->IsEnabled()) << "a root has no state";
}

TEST_F(TaskingPageGuiTest, AddingAPluginCopiesItUnderItsNameAndNeverOverAnything) {
    const std::string folder = home_.file("plugins");
    // The target folder must exist before the copy, and it is made empty so that the first copy
    // finds no file of that name.
    ASSERT_EQ(0, MakeDir(folder.c_str()));
    SetPrefString("audiosrc.winamp.dir", (folder + "/").c_str());
    const std::string source = home_.file("in_new.so");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // page copies it.
    std::ofstream(source) << "new plug-in";
    SetFileChooser(ChoosePlugin);
    ASSERT_NO_FATAL_FAILURE(Open(4));
    CDlgPlugins* plugins = OpenPlugins();
    ASSERT_NE(nullptr, plugins);

    // A global may still hold the path of another run; empty makes the chooser report a cancel.
    g_chosenPlugin.clear();
    plugins->OnClicked(PluginAddButton, 0, nullptr);
    EXPECT_FALSE(FileExist((folder + "/in_new.so").c_str())) << "cancelled";
    EXPECT_EQ("Add a plug-in", g_pluginChoice.title);
    EXPECT_EQ(folder + "/", g_pluginChoice.initial) << "it starts in the plug-in folder";

    g_chosenPlugin = source;
    plugins->OnClicked(PluginAddButton, 0, nullptr);
    EXPECT_EQ("new plug-in", ReadWhole(folder + "/in_new.so"));

    // A copy that fails is told.
    auto addTellingFailure = [&] {
        // Shared by both refused copies. The answer is arranged before the click, because the
        // failure box opens during it, and seen must then hold the text of that box.
        std::string seen;
        gui_test::Later later;
        AnswerBoxLater(later, seen);
        plugins->OnClicked(PluginAddButton, 0, nullptr);
        EXPECT_EQ(GuiText("plugin_copy_failed"), seen);
    };
    // Same name, new content: if the copy went over the existing file, the text read back would
    // change.
    std::ofstream(source) << "other plug-in";
    addTellingFailure();
    EXPECT_EQ("new plug-in", ReadWhole(folder + "/in_new.so")) << "an existing file is kept";

    // A link of that name is not followed.
    const std::string victim = home_.file("victim");
    std::ofstream(victim) << "keep";
    // The plug-in folder now holds a link with the name of the next plug-in, pointing to a file
    // outside the folder.
    ASSERT_EQ(0, ::symlink(victim.c_str(), (folder + "/in_link.so").c_str()));
    const std::string linked = home_.file("in_link.so");
    std::ofstream(linked) << "through a link";
    g_chosenPlugin = linked;
    addTellingFailure();
    // Had the copy written through the link, this file would read "through a link".
    EXPECT_EQ("keep", ReadWhole(victim));
}

// CopyPluginIntoFolder returns the path of the new file, or an empty string when nothing was
// copied. The cases are a folder as source, a target folder that is absent, a copy that works, and
// a name already taken.
TEST(PluginCopyTest, AFailedCopyLeavesNoFile) {
    TempDir dir;
    // A folder is no regular file: nothing is read, nothing made.
    EXPECT_EQ("", CopyPluginIntoFolder(dir.path(), dir.file("target")));
    // Made only now, because the check above passes a target that does not exist yet.
    ASSERT_EQ(0, MakeDir(dir.file("target").c_str()));
    const std::string source = dir.file("in_x.so");
    std::ofstream(source) << "x";
    EXPECT_EQ("", CopyPluginIntoFolder(source, dir.file("absent")));
    // The separator is added when the folder has none. The next call passes the folder with one
    // and must arrive at the same file, which it refuses to replace even though the content is
    // equal.
    EXPECT_EQ(dir.file("target/in_x.so"), CopyPluginIntoFolder(source, dir.file("target")));
    EXPECT_EQ("", CopyPluginIntoFolder(source, dir.file("target") + "/")) << "already there";
}

}  // namespace
