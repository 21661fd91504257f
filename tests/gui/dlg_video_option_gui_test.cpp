// The video tab and its encoder pages on the virtual display, in the real
// main window: every page with its bound controls, the rate kinds and their
// value box, what a format or encoder choice brings along, the stream list,
// the settings buttons, and the pages' own rules (levels, enabling, the
// switch menus, preset files, the compressor list, the JM configuration).
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/control_access.h"
#include "gui/dlg_main.h"
#include "gui/dlg_summary.h"
#include "gui/dlg_video_option.h"
#include "gui/file_list.h"
#include "gui/option_pages.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/vfw_compressors.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_resource_ids.h"
#include "gui/window_xid.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gui_test::DrawsMoreThanAPlainArea;
using gui_test::Picture;
using gui_test::PumpFor;
using gui_test::Screenshot;

// Opens the video tab inside the real main window, works its controls and those of the encoder
// pages below it, and compares preferences, tasks and control states. The encoder preference or an
// explicit strip number decides which sub page main_->subPage holds, and opening another page
// replaces it. File dialogs, browser windows and the compressor list are replaced by functions
// that answer from queues or record what was asked. Tests that set preferences directly call
// UpdateControls, or open the page afterwards, so that the controls show them.
constexpr int kVideoTab = 2;
constexpr int kFakeHttpPort = 18080;

// The addresses the pages asked to have opened, in order. SetUp empties it, and tests with several
// stages clear it in between.
std::vector<std::string> g_opened;

// The chooser of the file dialogs: answers the queued paths in turn, "" as a cancel.
std::vector<std::string> g_chosenFiles;
// An exhausted queue and a queued "" both act as a cancelled dialog, but only the "" uses up an
// entry.
bool ChooseQueuedFile(WindowHandle, const FileChoice&, std::string& chosen) {
    if (g_chosenFiles.empty()) return false;
    chosen = g_chosenFiles.front();
    g_chosenFiles.erase(g_chosenFiles.begin());
    return !chosen.empty();
}

// The description of the last entry contains the digits of the Xvid entry's handler. A search that
// looked for the digits anywhere in an item's text could therefore pick the wrong one.
std::vector<VfwCompressor> FakeCompressorList() {
    return {{"Cinepak Codec by Radius", 0x64697663}, {"Xvid MPEG-4 Codec", 0x64697678},
            {"Intel IYUV codec", 0x7675793a}, {"Codec 0x64697678 copy", 0x32}};
}

class VideoTabGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        // The host is installed before its port is set, because GetEngineHost is the way to it.
        // TearDown goes the opposite way and clears the port before it removes the host.
        SetEngineHost(&AppHost());
        // The settings pages are only recorded: the server counts as running.
        GetEngineHost().httpPort = kFakeHttpPort;
        TheStartup().webServerRuns = true;
        g_opened.clear();
        // Starts from the services already installed and replaces one of them, so the others keep
        // working in the main window.
        CommandServices services = Services();
        services.openBrowserWindow = [](const char* url, const char*, int, int) { g_opened.emplace_back(url); };
        SetCommandServices(services);
        SetFileChooser(ChooseQueuedFile);
        g_chosenFiles.clear();
        // The base class has to be named here, because the OpenPage template of this class hides
        // the inherited function.
        ASSERT_NO_FATAL_FAILURE(OptionPageGuiTest::OpenPage(kVideoTab));
        tab_ = dynamic_cast<CDlgVideoOption*>(page_);
        ASSERT_NE(nullptr, tab_);
    }
    void TearDown() override {
        // The page goes first, before the chooser, the services, the tasks and the host it may use
        // are taken away.
        ClosePage();
        SetFileChooser(nullptr);
        SetVfwCompressorLister(nullptr);
        SetCommandServices(CommandServices{});
        GetEngineHost().httpPort = 0;
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    // Reads every item of a list or combo in order. An index of -1, which other tests pass to
    // GetComboText, gives the item currently shown instead.
    static std::vector<std::string> Items(CDialogWindow& page, int id) {
        std::vector<std::string> items;
        for (int n = 0; n < GetItemCount(page.GetItem(id)); ++n) items.push_back(page.GetComboText(id, n));
        return items;
    }
    // A missing control counts as disabled instead of being dereferenced.
    static bool Enabled(CDialogWindow& page, int id) { return page.GetItem(id) && page.GetItem(id)->IsEnabled(); }
    // Opens a strip's page and checks its type. A reference cannot be null, so a wrong or missing
    // page ends the test with an exception. Use the result only until the next page is opened,
    // since the main window holds one sub page at a time.
    template <typename Page>
    Page& OpenPage(int strip) {
        main_->CreateSubPage(strip);
        Page* page = dynamic_cast<Page*>(main_->subPage);
        EXPECT_NE(nullptr, page) << "strip " << strip;
        if (!page) throw std::runtime_error("no page");
        return *page;
    }
    std::string Url(const char* tail) { return "http://localhost:" + std::to_string(kFakeHttpPort) + "/" + tail; }

    CDlgVideoOption* tab_ = nullptr;
};

TEST_F(VideoTabGuiTest, TheTabAndEveryPageOpenWithTheirBoundControlsAndShowOnScreen) {
    auto* pages = dynamic_cast<CTabStrip*>(main_->GetItem(MainOptionTabs));
    bool found = false;
    for (int n = 0; n < pages->GetTabCount(); ++n) found = found || pages->GetTabText(n) == "Video";
    EXPECT_TRUE(found);
    // The binding table ends with a row whose id is 0, and every loop over it relies on that.
    for (const ControlBinding* row = tab_->GetBindings(); row->id; ++row)
        EXPECT_NE(nullptr, tab_->GetItem(row->id)) << row->key;
    // These controls have no row in the binding table, so the loop above does not cover them.
    for (int id : {VideoRateKindList, VideoRateValueBox, VideoRateUnitText, VideoStreamList, VideoAutoBitrateCheck,
                   VideoRatioRadio, VideoTargetSizeRadio, VideoSourceButton, VideoFormatButton, VideoEncoderButton,
                   VideoRateModeButton})
        EXPECT_NE(nullptr, tab_->GetItem(id)) << id;
    EXPECT_EQ((std::vector<std::string>{"Average bitrate", "Constant quality", "Constant bitrate", "Two passes",
                                        "Three passes"}),
              Items(*tab_, VideoModeList));

    auto* sub = dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs));
    // Strip 0 is the summary and the encoder pages follow. The strip numbers used throughout this
    // file are positions in this row of tabs.
    ASSERT_EQ(11, sub->GetTabCount());
    EXPECT_EQ("Summary", sub->GetTabText(0));
    EXPECT_EQ("x264", sub->GetTabText(1));
    EXPECT_EQ("Image Sequencer", sub->GetTabText(9));
    EXPECT_EQ("MEncoder", sub->GetTabText(10));

    struct PageCase {
        int strip;
        std::vector<int> unbound;  // the controls beside the bound ones that the page's code uses
    } cases[] = {
        {1, {PageLevelBox, PageAdvancedButton}}, {2, {PageLevelBox, PageAdvancedButton}},
        {3, {PageLevelBox, PageAdvancedButton}}, {4, {PageCheck1066, PageJmBrowseButton, PageJmOpenButton, PageAdvancedButton}},
        {5, {PageAdvancedButton}},                {6, {PageAdvancedButton}},
        {7, {PageCheck1066, PageFfmpegAddButton, PageAdvancedButton}}, {8, {PageVfwCodecList, PageAdvancedButton}},
        {9, {1101, 1160}},                        {10, {PageAdvancedButton}},
    };
    for (const PageCase& c : cases) {
        main_->CreateSubPage(c.strip);
        COptionTab* page = main_->subPage;
        ASSERT_NE(nullptr, page);
        ASSERT_NE(nullptr, page->hwnd) << c.strip;
        // An encoder without a page gets the summary, so a summary here would mean that the
        // strip's own page was not built.
        EXPECT_EQ(nullptr, dynamic_cast<CDlgSummary*>(page)) << c.strip;
        int bound = 0;
        for (const ControlBinding* row = page->GetBindings(); row->id; ++row, ++bound)
            EXPECT_NE(nullptr, page->GetItem(row->id)) << "strip " << c.strip << " " << row->key;
        // With an empty binding table the loop above would pass without checking anything, so at
        // least one row is required.
        EXPECT_GT(bound, 0) << c.strip;
        for (int id : c.unbound) EXPECT_NE(nullptr, page->GetItem(id)) << "strip " << c.strip << " " << id;
    }
    EXPECT_NE(nullptr, dynamic_cast<CDlgX264*>(&OpenPage<CDlgX264>(1)));
    // The 3 comes from the default preset loaded in SetUp, as nothing in this test sets it.
    EXPECT_EQ("3", main_->subPage->GetItemText(PageBFramesCombo)) << "the bound value is shown";
    main_->CreateSubPage(0);
    EXPECT_NE(nullptr, dynamic_cast<CDlgSummary*>(main_->subPage));

    // Only the screenshot needs the external tool, so it is asked for after the checks that can do
    // without it.
    VELQ_REQUIRE_TOOL("import");
    main_->CreateSubPage(1);
    // The window needs time to process its paint events before a picture of it means anything.
    PumpFor(300);
    EXPECT_TRUE(DrawsMoreThanAPlainArea(Screenshot(GetWindowXid(main_->hwnd))))
        << "the screenshot of the window with the tab is blank";
}

// The distinct colours of every pixel of a picture.
size_t ColoursOf(const Picture& picture) {
    std::set<std::string> colours;
    // Each pixel takes three bytes, and these three together form one key in the set. The
    // condition leaves out an incomplete pixel at the end.
    for (size_t at = 0; at + 3 <= picture.rgb.size(); at += 3) colours.insert(picture.rgb.substr(at, 3));
    return colours.size();
}

TEST_F(VideoTabGuiTest, APageLeavesNothingBehindWhenAnotherReplacesIt) {
    VELQ_REQUIRE_TOOL("import");
    const std::string window = std::to_string(GetWindowXid(main_->hwnd));
    main_->CreateSubPage(1);  // x264: its sub-pixel row at 4,66, 80 x 12 dialog units
    PumpFor(300);
    // Makes sure that a picture can be taken at all while the first page is up, before the
    // comparison that matters.
    ASSERT_FALSE(Screenshot(window).rgb.empty());
    main_->CreateSubPage(2);  // CUDA: nothing there
    PumpFor(300);
    WindowHandle page = main_->subPage->hwnd;
    // The place is given in dialog units of the page, while the screenshot is of the main window.
    // It therefore goes from dialog units to page pixels, then to the screen, then to the main
    // window's client area.
    const wxPoint at = main_->hwnd->ScreenToClient(page->ClientToScreen(page->ConvertDialogToPixels(wxPoint(4, 66))));
    const wxSize size = page->ConvertDialogToPixels(wxSize(80, 12));
    // The crop has the form width x height + x + y, in pixels.
    const std::string crop = std::to_string(size.x) + "x" + std::to_string(size.y) + "+" + std::to_string(at.x) + "+" +
                             std::to_string(at.y);
    const Picture shot = Screenshot(window, crop);
    ASSERT_FALSE(shot.rgb.empty());
    // An area with nothing on it has exactly one colour. Remains of the x264 row would add the
    // colours of its text or frame.
    EXPECT_EQ(1u, ColoursOf(shot)) << "the former page is still drawn there";
}

TEST_F(VideoTabGuiTest, QualityModeOffersTwoRateKindsAndNoAutomaticBitrate) {
    // The mode is the index in the mode list, where 1 is "Constant quality".
    SetPrefInt("overall.video.mode", 1);
    SetPrefInt("overall.video.quality", 70);
    tab_->UpdateControls();
    EXPECT_EQ((std::vector<std::string>{"Quality", "Buffer size"}), Items(*tab_, VideoRateKindList));
    EXPECT_EQ("70", tab_->GetItemText(VideoRateValueBox));
    EXPECT_EQ("", tab_->GetItemText(VideoRateUnitText));
    // An automatic bitrate makes no sense where quality is given, so the check box and both of its
    // radio buttons are off.
    EXPECT_FALSE(Enabled(*tab_, VideoAutoBitrateCheck));
    EXPECT_FALSE(Enabled(*tab_, VideoRatioRadio));
    EXPECT_FALSE(Enabled(*tab_, VideoTargetSizeRadio));
    Type(*tab_, VideoRateValueBox, "85");
    EXPECT_EQ(85, GetPrefInt("overall.video.quality"));
}

TEST_F(VideoTabGuiTest, EachRateKindShowsAndStoresItsOwnValue) {
    SetPrefInt("overall.video.mode", 0);
    SetPrefInt("overall.video.bitrate", 1000);
    // Starts at 0 so that the empty box can be seen before a value is typed.
    SetPrefInt("overall.video.maxrate", 0);
    tab_->UpdateControls();
    EXPECT_EQ(4u, Items(*tab_, VideoRateKindList).size());
    EXPECT_EQ("1000", tab_->GetItemText(VideoRateValueBox));
    // The kinds seen here are 0 for the bitrate, 1 for the buffer size and 2 for the maximum
    // bitrate. One value box serves them all, so a value must land in the preference of the kind
    // chosen at that moment.
    Pick(*tab_, VideoRateKindList, 2);
    EXPECT_EQ("Maximum bitrate", tab_->GetComboText(VideoRateKindList, -1));
    EXPECT_EQ("Kbps", tab_->GetItemText(VideoRateUnitText));
    EXPECT_EQ("", tab_->GetItemText(VideoRateValueBox)) << "a value of 0 shows an empty box";
    Type(*tab_, VideoRateValueBox, "900");
    EXPECT_EQ(900, GetPrefInt("overall.video.maxrate"));
    // Typing a maximum must not overwrite the bitrate that the same box showed before.
    EXPECT_EQ(1000, GetPrefInt("overall.video.bitrate"));
    Pick(*tab_, VideoRateKindList, 1);
    EXPECT_EQ("Kbit", tab_->GetItemText(VideoRateUnitText));
    Pick(*tab_, VideoRateValueBox, 0);
    EXPECT_EQ(16000, GetPrefInt("overall.video.bufSize")) << "a picked value";
    Type(*tab_, VideoRateValueBox, "lots");
    EXPECT_EQ(0, GetPrefInt("overall.video.bufSize")) << "a box without a number stores 0";

    Pick(*tab_, VideoRateKindList, 0);
    // Typed right before the switch to automatic, to show that the box then turns to the ratio and
    // does not hold on to the last text.
    Type(*tab_, VideoRateValueBox, "1200");
    SetPrefInt("overall.video.bitrateRatio", 75);
    Tick(*tab_, VideoAutoBitrateCheck, true);
    // One preference holds the whole choice: 0 is off, 1 goes by ratio and 2 by target size.
    // Ticking the box starts with the ratio.
    EXPECT_EQ(1, GetPrefInt("overall.video.autoBitrate"));
    EXPECT_EQ("%", tab_->GetItemText(VideoRateUnitText));
    EXPECT_EQ("75", tab_->GetItemText(VideoRateValueBox)) << "the ratio, though the bitrate was typed last";
    EXPECT_TRUE(tab_->IsChecked(VideoRatioRadio));
    Tick(*tab_, VideoTargetSizeRadio, true);
    EXPECT_EQ(2, GetPrefInt("overall.video.autoBitrate"));
    EXPECT_EQ("MB", tab_->GetItemText(VideoRateUnitText));
    Type(*tab_, VideoRateValueBox, "650");
    EXPECT_EQ(650, GetPrefInt("overall.video.targetSize"));
    Tick(*tab_, VideoAutoBitrateCheck, false);
    EXPECT_EQ(0, GetPrefInt("overall.video.autoBitrate"));
    EXPECT_FALSE(Enabled(*tab_, VideoRatioRadio));
}

TEST_F(VideoTabGuiTest, FormatAndEncoderChoicesBringTheirCompanions) {
    SetPrefInt("overall.video.autoEncoder", 0);
    // Starts from a container other than Ogg, so that the change which Theora brings along can be
    // seen.
    SetPrefInt("overall.container.format", ContainerMatroska);
    tab_->UpdateControls();
    Pick(*tab_, VideoFormatList, VideoCodecTheora);
    EXPECT_EQ(ContainerOgg, GetPrefInt("overall.container.format"));
    EXPECT_EQ(2, GetPrefInt("overall.audio.format"));
    EXPECT_EQ(VideoEncoderX264, GetPrefInt("overall.video.encoder")) << "chosen by hand, it stays";
    // It also works from encoder to format: Xvid sets its own video format, and the Windows Media
    // encoder below moves the container to ASF.
    Pick(*tab_, VideoEncoderList, VideoEncoderXvid);
    EXPECT_EQ(VideoCodecXvid, GetPrefInt("overall.video.format"));
    Pick(*tab_, VideoEncoderList, VideoEncoderWindowsMedia);
    EXPECT_EQ(ContainerAsf, GetPrefInt("overall.container.format"));

    Tick(*tab_, VideoAutoEncoderCheck, true);
    EXPECT_FALSE(Enabled(*tab_, VideoEncoderList));
    // The same format as before, now with the automatic choice on. The encoder has to follow it,
    // where the manual setting above left it alone.
    Pick(*tab_, VideoFormatList, VideoCodecTheora);
    EXPECT_EQ(VideoEncoderTheora, GetPrefInt("overall.video.encoder")) << "the automatic choice replaces it";
    main_->Refresh(3);
    EXPECT_NE(nullptr, dynamic_cast<CDlgSummary*>(main_->subPage)) << "Theora has no page of its own";

    // Switched on first, because the test is about the MPlayer source switching it off.
    SetPrefInt("videofilter.frame.enabled", 1);
    Pick(*tab_, VideoSourceList, VideoSourceMplayer);
    EXPECT_EQ(0, GetPrefInt("videofilter.frame.enabled"));
}

TEST_F(VideoTabGuiTest, OffAndStreamCopyDisableWhatTheyMakeIdle) {
    SetPrefInt("overall.video.mode", 0);
    // The automatic choices are turned off first. With the automatic encoder on, its list would be
    // disabled anyway and would tell nothing about stream copy.
    SetPrefInt("overall.video.autoSource", 0);
    SetPrefInt("overall.video.autoEncoder", 0);
    Tick(*tab_, VideoCopyCheck, true);
    for (int id : {VideoFormatList, VideoModeList, VideoRateValueBox, VideoAutoBitrateCheck})
        EXPECT_FALSE(Enabled(*tab_, id)) << id;
    // Copying makes format and rate idle, but the source and the program doing the copying can
    // still be chosen.
    EXPECT_TRUE(Enabled(*tab_, VideoEncoderList));
    EXPECT_TRUE(Enabled(*tab_, VideoSourceList));
    Tick(*tab_, VideoCopyCheck, false);
    EXPECT_TRUE(Enabled(*tab_, VideoFormatList));
    EXPECT_TRUE(Enabled(*tab_, VideoAutoBitrateCheck));
    Tick(*tab_, VideoEnabledCheck, false);
    // With video off, the one bound control that stays usable is the box that turns it on again.
    // Comparing both sides as booleans checks that exception and all other rows in one line.
    for (const ControlBinding* row = tab_->GetBindings(); row->id; ++row)
        EXPECT_EQ(row->id == VideoEnabledCheck, Enabled(*tab_, row->id)) << row->key;
    // These two have no binding row and need a check of their own.
    EXPECT_FALSE(Enabled(*tab_, VideoRateValueBox));
    EXPECT_FALSE(Enabled(*tab_, VideoStreamList));
}

TEST_F(VideoTabGuiTest, TheSubPageFollowsTheEncoderTheCoreWouldChoose) {
    SetPrefInt("overall.video.autoEncoder", 0);
    auto* sub = dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs));
    // Pairs an encoder with the strip expected for it. Theora has no page and therefore leads to
    // strip 0, the summary.
    struct Case {
        int encoder, strip;
    } cases[] = {{VideoEncoderFFmpeg, 7}, {VideoEncoderTheora, 0}, {VideoEncoderX264, 1}, {VideoEncoderVfw, 8},
                 {VideoEncoderMencoder, 10}, {VideoEncoderImageSequence, 9}};
    for (const Case& c : cases) {
        SetPrefInt("overall.video.encoder", c.encoder);
        // With -1 the caller names no page, and the main window works out the strip from the
        // preferences.
        main_->CreateSubPage(-1);
        EXPECT_EQ(c.strip, sub->GetSelection()) << c.encoder;
    }
    SetPrefInt("overall.video.encoder", VideoEncoderFFmpeg);
    main_->CreateSubPage(-1);
    // The selected strip alone does not prove which page was built, so its type is checked as
    // well.
    EXPECT_NE(nullptr, dynamic_cast<CDlgFFmpeg*>(main_->subPage));
}

TEST_F(VideoTabGuiTest, TheStreamListShowsTheTasksStreamsAndStoresTheChoice) {
    SetPrefInt("overall.decoding.vid", 0);
    tab_->UpdateControls();
    EXPECT_FALSE(Enabled(*tab_, VideoStreamList)) << "no task";
    // The task is built by hand, so its streams and flags are complete before it enters the queue.
    Task* task = AllocTask("/media/two.mkv");
    // The stream ids differ from their positions on purpose: the list shows "ID: 7", while
    // choosing it stores the position 1.
    for (int id : {3, 7}) {
        VideoStreamInfo stream;
        stream.id = id;
        task->videoStreams.push_back(stream);
    }
    task->flags |= TaskHasStreams;
    // Without this flag the choice goes to the shared preference. The second half of the test sets
    // it again, and the choice then goes to the task.
    task->flags &= ~static_cast<uint32_t>(TaskOwnVideoId);  // new tasks carry it
    AppendTask(task);
    // The task was appended directly, so the file list has to be filled again before its row can
    // be selected.
    TheFileList().Refill();
    TheFileList().SelectRow(0, true);
    tab_->UpdateControls();
    EXPECT_EQ((std::vector<std::string>{"ID: 3", "ID: 7"}), Items(*tab_, VideoStreamList));
    EXPECT_TRUE(Enabled(*tab_, VideoStreamList));
    Pick(*tab_, VideoStreamList, 1);
    EXPECT_EQ(1, GetPrefInt("overall.decoding.vid"));
    task->flags |= TaskOwnVideoId;
    task->vid = 1;
    tab_->UpdateControls();
    EXPECT_EQ(1, tab_->GetCurSel(VideoStreamList));
    Pick(*tab_, VideoStreamList, 0);
    EXPECT_EQ(0, task->vid);
    // The shared preference still holds the 1 from the earlier pick, so the two places are kept
    // apart.
    EXPECT_EQ(1, GetPrefInt("overall.decoding.vid")) << "the task's own choice";
    task->state = TaskState::Encoding;
    Pick(*tab_, VideoStreamList, 1);
    EXPECT_EQ(0, task->vid) << "a running task keeps the stream its job decodes";
    // The task is no longer marked as running when TearDown resets the table.
    task->state = TaskState::Ready;
}

TEST_F(VideoTabGuiTest, TheSettingsButtonsOpenTheirSubtrees) {
    SetPrefInt("overall.video.source", VideoSourceVlc);
    SetPrefInt("overall.video.format", VideoCodecMpeg4);
    SetPrefInt("overall.video.encoder", VideoEncoderFFmpeg);
    // Four clicks in the order source, format, encoder, rate mode. MPEG-4 and FFmpeg lead to the
    // same page, so its address is expected twice in a row.
    for (int id : {VideoSourceButton, VideoFormatButton, VideoEncoderButton, VideoRateModeButton})
        tab_->OnClicked(id, 0, tab_->GetItem(id));
    SetPrefInt("overall.video.encoder", VideoEncoderWindowsMedia);
    tab_->OnClicked(VideoEncoderButton, 0, tab_->GetItem(VideoEncoderButton));
    // This click must add nothing: five addresses are expected from six clicks.
    SetPrefInt("overall.video.encoder", VideoEncoderIntel);
    tab_->OnClicked(VideoEncoderButton, 0, tab_->GetItem(VideoEncoderButton));
    EXPECT_EQ((std::vector<std::string>{Url("prefs/?path=videosrc.vlc"), Url("prefs/?path=videoenc.ffmpeg"),
                                        Url("prefs/?path=videoenc.ffmpeg"), Url("prefs/?path=overall.container"),
                                        Url("wmcfg/")}),
              g_opened)
        << "the Intel encoder has no settings page";
}

TEST_F(VideoTabGuiTest, H264LevelsShowAndStoreTenTimesTheLevel) {
    CDlgX264& x264 = OpenPage<CDlgX264>(1);
    // Levels are stored as ten times their value to stay whole numbers, so 31 shows as "3.1" and
    // "4.1" stores 41. "Auto" stores 0.
    SetPrefInt("videoenc.x264.level", 31);
    x264.UpdateControls();
    EXPECT_EQ("3.1", x264.GetItemText(PageLevelBox));
    PickText(x264, PageLevelBox, "4.1");
    EXPECT_EQ(41, GetPrefInt("videoenc.x264.level"));
    PickText(x264, PageLevelBox, "Auto");
    EXPECT_EQ(0, GetPrefInt("videoenc.x264.level"));
    // The level can be typed as well as picked, and both ways use the same conversion.
    Type(x264, PageLevelBox, "5.1");
    EXPECT_EQ(51, GetPrefInt("videoenc.x264.level"));

    CDlgCuda& cuda = OpenPage<CDlgCuda>(2);
    PickText(cuda, PageLevelBox, "1.3");
    EXPECT_EQ(13, GetPrefInt("videoenc.cuda264.level"));
    // This preset takes over the profile and the B-frames, so their controls go off. The level
    // chosen before stays visible.
    SetPrefInt("videoenc.cuda264.preset", 2);
    cuda.UpdateControls();
    EXPECT_FALSE(Enabled(cuda, PageProfileList));
    EXPECT_FALSE(Enabled(cuda, PageBFramesCombo));
    EXPECT_EQ("1.3", cuda.GetComboText(PageLevelBox, -1));

    // The level list of this page depends on the video format, so the format is set before the
    // page opens. For MPEG-2 the levels are names with values of their own: 8 shows as "Main", and
    // "High 1440" stores 6.
    SetPrefInt("overall.video.format", VideoCodecMpeg2);
    SetPrefInt("videoenc.intel.level", 8);
    CDlgIntelEnc& intel = OpenPage<CDlgIntelEnc>(3);
    EXPECT_EQ("Auto", intel.GetComboText(PageProfileList, 0));
    EXPECT_EQ("Main", intel.GetComboText(PageLevelBox, -1));
    PickText(intel, PageLevelBox, "High 1440");
    EXPECT_EQ(6, GetPrefInt("videoenc.intel.level"));
    SetPrefInt("overall.video.format", VideoCodecH264);
    // The format was changed behind the page, and only this refresh gives the list its H.264
    // levels, which again are ten times the value.
    intel.UpdateControls();
    PickText(intel, PageLevelBox, "4.1");
    EXPECT_EQ(41, GetPrefInt("videoenc.intel.level"));
    SetPrefInt("overall.video.format", VideoCodecVc1);
    intel.UpdateControls();
    PickText(intel, PageLevelBox, "2 (Medium)");
    // A second refresh after the pick shows that the stored value finds its way back to the same
    // text.
    intel.UpdateControls();
    EXPECT_EQ("2 (Medium)", intel.GetComboText(PageLevelBox, -1)) << "a VC-1 level shows as chosen";
}

TEST_F(VideoTabGuiTest, PresetsAndProfilesEnableTheirControls) {
    CDlgX264& x264 = OpenPage<CDlgX264>(1);
    // Controls that a chosen preset takes over. Preset 0 leaves them to the user, and preset 5
    // disables them but not the B-frames.
    const int motionRows[] = {PageMotionSearchList, PageSubqCombo, PageMotionRangeTrack, PageOptionsEdit, PageBAdaptList};
    Pick(x264, PagePresetControl, 0);
    for (int id : motionRows) EXPECT_TRUE(Enabled(x264, id)) << id;
    Pick(x264, PagePresetControl, 5);
    EXPECT_EQ(5, GetPrefInt("videoenc.x264.preset"));
    for (int id : motionRows) EXPECT_FALSE(Enabled(x264, id)) << id;
    EXPECT_TRUE(Enabled(x264, PageBFramesCombo));

    CDlgXvid& xvid = OpenPage<CDlgXvid>(5);
    // Profile 2 comes first, so the next two also prove that the disabled controls come back on.
    for (int profile : {2, 0, 5}) {
        Pick(xvid, PageProfileList, profile);
        for (int id : {PageBFramesCombo, PageXvidGmcCheck, PageXvidQpelCheck})
            EXPECT_EQ(profile != 2, Enabled(xvid, id)) << profile << " " << id;
    }
}

TEST_F(VideoTabGuiTest, MenuItemsTurnTheirSwitchOnAndOff) {
    CDlgX264& x264 = OpenPage<CDlgX264>(1);
    // Each command is sent twice from a value of 0, so it has to go to 1 and back to 0.
    // OnMenuCommand returns true when the page handled the command.
    struct Case {
        int command;
        const char* key;
    } cases[] = {{60000, "videoenc.x264.bluray"}, {60003, "videoenc.x264.dct_decimate"},
                 {60011, "videoenc.x264.weight_p"}, {60018, "videoenc.x264.fakeInterlaced"}};
    for (const Case& c : cases) {
        SetPrefInt(c.key, 0);
        EXPECT_TRUE(x264.OnMenuCommand(c.command));
        EXPECT_EQ(1, GetPrefInt(c.key)) << c.key;
        EXPECT_TRUE(x264.OnMenuCommand(c.command));
        EXPECT_EQ(0, GetPrefInt(c.key)) << "off again: " << c.key;
    }
    // This setting can hold more than 0 and 1. Any value other than 0 counts as on, so the command
    // turns 2 into 0 and not into 1.
    SetPrefInt("videoenc.x264.weight_p", 2);
    x264.OnMenuCommand(60011);
    EXPECT_EQ(0, GetPrefInt("videoenc.x264.weight_p"));
    EXPECT_FALSE(x264.OnMenuCommand(40006)) << "not a menu item";
    // None of the switches may have opened a page, so the address found after the next command
    // comes from that command.
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(x264.OnMenuCommand(60020)) << "more_params";
    EXPECT_EQ(std::vector<std::string>{Url("prefs/?path=videoenc.x264")}, g_opened);

    CDlgXvid& xvid = OpenPage<CDlgXvid>(5);
    SetPrefInt("videoenc.xvid.asm", 1);
    xvid.OnMenuCommand(60006);
    EXPECT_EQ(0, GetPrefInt("videoenc.xvid.asm"));
    CDlgCuda& cuda = OpenPage<CDlgCuda>(2);
    SetPrefInt("videoenc.cuda264.intra", 0);
    // Command numbers belong to the page: 60000 is intra here but bluray on the x264 page.
    cuda.OnMenuCommand(60000);
    EXPECT_EQ(1, GetPrefInt("videoenc.cuda264.intra"));

    // Emptied because the x264 page has already added an address.
    g_opened.clear();
    CDlgFFmpeg& ffmpeg = OpenPage<CDlgFFmpeg>(7);
    ffmpeg.OnClicked(PageAdvancedButton, 0, ffmpeg.GetItem(PageAdvancedButton));
    EXPECT_EQ(std::vector<std::string>{Url("prefs/?path=videoenc.ffmpeg")}, g_opened) << "a page without a menu";
}

TEST_F(VideoTabGuiTest, PresetFilesAreAddedFromTheDialog) {
    const std::string presets = home_.file("presets");
    const std::string others = home_.file("others");
    ASSERT_EQ(0, MakeDir(presets.c_str()));
    ASSERT_EQ(0, MakeDir(others.c_str()));
    for (const std::string& file : {presets + "/fast.ffpreset", others + "/hq.ffpreset"})
        ASSERT_TRUE(WriteFile(file, "coder=1\n"));
    // The directory is stored with its closing slash. Files inside it are later kept by their bare
    // name.
    SetPrefString("videoenc.ffmpeg.presetDir", (presets + "/").c_str());
    SetPrefString("videoenc.ffmpeg.preset", "");
    CDlgFFmpeg& page = OpenPage<CDlgFFmpeg>(7);
    EXPECT_FALSE(page.IsChecked(PageCheck1066));
    EXPECT_FALSE(Enabled(page, PagePresetControl));
    // The four answers cover a file from the preset directory, the same file again, a file from
    // elsewhere and a cancel. The first is stored as "fast", the repetition adds nothing, the
    // third is appended with its full path after a semicolon, and the cancel changes nothing.
    g_chosenFiles = {presets + "/fast.ffpreset", presets + "/fast.ffpreset", others + "/hq.ffpreset", ""};
    const char* expected[] = {"fast", "fast", nullptr, nullptr};
    // The table below holds pointers into this string, so it must exist for as long as the table
    // is read.
    const std::string both = "fast;" + others + "/hq.ffpreset";
    expected[2] = both.c_str();
    expected[3] = both.c_str();  // cancelled
    for (const char* list : expected) {
        page.OnClicked(PageFfmpegAddButton, 0, page.GetItem(PageFfmpegAddButton));
        EXPECT_EQ(list, std::string(GetPrefString("videoenc.ffmpeg.preset")));
    }
    EXPECT_TRUE(page.IsChecked(PageCheck1066));
    EXPECT_EQ(both, page.GetItemText(PagePresetControl));
    // Clearing the check box empties the preference but leaves the text in the disabled box, which
    // is why ticking it again can bring both presets back.
    Tick(page, PageCheck1066, false);
    EXPECT_STREQ("", GetPrefString("videoenc.ffmpeg.preset"));
    EXPECT_FALSE(Enabled(page, PagePresetControl));
    Tick(page, PageCheck1066, true);
    EXPECT_EQ(both, std::string(GetPrefString("videoenc.ffmpeg.preset"))) << "the box's text comes back";
}

TEST_F(VideoTabGuiTest, TheCompressorListComesFromItsListerAndStoresTheHandler) {
    // Opened before a lister is installed, so the compressor list has to be empty while the
    // extension combo is filled all the same.
    CDlgVfw& none = OpenPage<CDlgVfw>(8);
    EXPECT_TRUE(Items(none, PageVfwCodecList).empty()) << "Linux lists no compressors";
    EXPECT_EQ(4u, Items(none, PageVfwExtensionCombo).size());

    // The page is opened anew after the lister is set, because the list is filled as the page
    // opens.
    SetVfwCompressorLister(FakeCompressorList);
    SetPrefInt("videoenc.vfw.handler", 0x7675793a);
    SetPrefString("videoenc.vfw.codec", "");
    CDlgVfw& page = OpenPage<CDlgVfw>(8);
    EXPECT_EQ(4u, Items(page, PageVfwCodecList).size());
    // Items are shown as description and handler in brackets. The stored handler alone is enough
    // to select the right one.
    EXPECT_EQ("Intel IYUV codec [0x7675793a]", page.GetComboText(PageVfwCodecList, -1));
    PickText(page, PageVfwCodecList, "Xvid MPEG-4 Codec [0x64697678]");
    EXPECT_EQ(0x64697678, GetPrefInt("videoenc.vfw.handler"));
    // Filled beforehand so that the pick can be seen to clear it: choosing from the list stores a
    // handler and drops the codec name.
    SetPrefString("videoenc.vfw.codec", "cinepak");
    PickText(page, PageVfwCodecList, "Codec 0x64697678 copy [0x32]");
    EXPECT_EQ(0x32, GetPrefInt("videoenc.vfw.handler"));
    EXPECT_STREQ("", GetPrefString("videoenc.vfw.codec"));
    // The counterpart of the last list entry: this handler must be matched against the bracketed
    // part only.
    SetPrefInt("videoenc.vfw.handler", 0x64697678);
    page.UpdateControls();
    EXPECT_EQ("Xvid MPEG-4 Codec [0x64697678]", page.GetComboText(PageVfwCodecList, -1))
        << "not the entry that names the digits in its description";
}

TEST_F(VideoTabGuiTest, TheJmConfigurationIsChosenOrCleared) {
    SetPrefString("videoenc.jm.cfg", "");
    CDlgJMEnc& page = OpenPage<CDlgJMEnc>(4);
    EXPECT_FALSE(page.IsChecked(PageCheck1066));
    EXPECT_TRUE(Enabled(page, PageOptionsEdit));
    // Ticking the box opens the file dialog, and the empty answer cancels it. Without a file there
    // is nothing to use, so the box must go back to unchecked.
    g_chosenFiles = {""};
    Tick(page, PageCheck1066, true);
    EXPECT_FALSE(page.IsChecked(PageCheck1066)) << "a cancelled dialog leaves it unchecked";
    const std::string cfg = home_.file("encoder.cfg");
    ASSERT_TRUE(WriteFile(cfg, "FramesToBeEncoded = 2\n"));
    g_chosenFiles = {cfg};
    Tick(page, PageCheck1066, true);
    EXPECT_EQ(cfg, std::string(GetPrefString("videoenc.jm.cfg")));
    EXPECT_TRUE(page.IsChecked(PageCheck1066));
    // While a configuration file is in use the options field is off, and clearing the file makes
    // it usable again.
    EXPECT_FALSE(Enabled(page, PageOptionsEdit));
    Tick(page, PageCheck1066, false);
    EXPECT_STREQ("", GetPrefString("videoenc.jm.cfg"));
    EXPECT_TRUE(Enabled(page, PageOptionsEdit));
}

TEST_F(VideoTabGuiTest, TheImageSequencerBoxesGuardTheSizeAndTheCount) {
    // Both values are set before the page opens, because its check boxes are derived from them. A
    // count of 9 gives a checked box 1160 with field 1299 enabled, and an empty size leaves box
    // 1101 off and field 1089 disabled.
    SetPrefInt("videoenc.imageseq.totalImages", 9);
    SetPrefString("videoenc.imageseq.res", "");
    CDlgImageSeq& page = OpenPage<CDlgImageSeq>(9);
    EXPECT_TRUE(page.IsChecked(1160));
    EXPECT_TRUE(Enabled(page, 1299));
    EXPECT_FALSE(page.IsChecked(1101));
    EXPECT_FALSE(Enabled(page, 1089));
    // Unticking stores the value that means no limit by this page's own rule, 0, so the box would
    // also be off after a refresh.
    Tick(page, 1160, false);
    EXPECT_EQ(0, GetPrefInt("videoenc.imageseq.totalImages"));
    EXPECT_FALSE(Enabled(page, 1299));
    // Ticking only opens the field. The size is stored when it is typed, and unticking the box
    // empties it again.
    Tick(page, 1101, true);
    EXPECT_TRUE(Enabled(page, 1089));
    Type(page, 1089, "320x240");
    EXPECT_STREQ("320x240", GetPrefString("videoenc.imageseq.res"));
    Tick(page, 1101, false);
    EXPECT_STREQ("", GetPrefString("videoenc.imageseq.res"));
    Tick(page, 1113, true);
    EXPECT_EQ(1, GetPrefInt("videoenc.imageseq.mode"));
}

}  // namespace
