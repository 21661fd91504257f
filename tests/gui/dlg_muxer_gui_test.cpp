// The container page and its multiplexer pages on the virtual display, with
// the real engine answering which multiplexer a task would use.
#include "core/engine/codec_queries.h"
#include "core/engine/web_server_link.h"
#include "gui/command_services.h"
#include "gui/startup_state.h"
#include "server/engine_link.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_enums.h"
#include "gui/control_access.h"
#include "gui/dlg_muxer.h"
#include "gui/dlg_summary.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"

#include <unistd.h>

namespace {

// SetUp casts the page opened at this index to CDlgMuxer, so a wrong index fails there and not
// inside a test.
constexpr int kContainerPage = 4;

// Runs each test on a freshly opened container page. Order matters: the base fixture comes first,
// then the engine, then the page, and TearDown undoes them in reverse so that the page is closed
// while the engine is still installed.
class MuxerPageGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        OptionPageGuiTest::SetUp();
        // A fatal assertion inside a helper returns from that helper alone; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        ASSERT_NO_FATAL_FAILURE(OpenPage(kContainerPage));
        // The cast gives null for a page of another class, and the assertion below then ends the
        // test before muxer_ is used.
        muxer_ = dynamic_cast<CDlgMuxer*>(page_);
        ASSERT_NE(nullptr, muxer_);
    }
    void TearDown() override {
        ClosePage();
        shell_test::RemoveRealEngine();
        OptionPageGuiTest::TearDown();
    }
    // The object page_ points to, seen as its real type; the fixture does not delete it through
    // this pointer.
    CDlgMuxer* muxer_ = nullptr;
};

TEST_F(MuxerPageGuiTest, ThePageAndEverySubPageOpenWithTheirControls) {
    VELQ_REQUIRE_TOOL("import");
    ExpectControls(*muxer_, {MuxerFormatList, MuxerHintCheck, MuxerAutoRadio, MuxerChosenRadio, MuxerOffRadio,
                             MuxerList, MuxerOptionsButton, MuxerRemuxCheck, MuxerRemuxerList,
                             MuxerRemuxerOptionsButton});
    ExpectDrawn(muxer_->hwnd);
    CTabStrip* strip = SubTabs();
    // Fatal, because the loop below reads six tabs by index.
    ASSERT_EQ(6, strip->GetTabCount());
    const char* labels[] = {"Summary", "MP4Box", "MKVMerge", "MEncoder", "FFmpeg", "PMP Muxer"};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(labels[n], strip->GetTabText(n));
    // The MP4Box page is checked apart from the others: it offers the ISMA box where entries 2 to
    // 5 have an options line.
    main_->CreateSubPage(1);
    ExpectControls(*Sub(), {MuxerIsmaCheck, OptionsAdvancedButton});
    for (int n = 2; n <= 5; ++n) {
        main_->CreateSubPage(n);
        ExpectControls(*Sub(), {OptionsLineEdit, OptionsAdvancedButton});
    }
    main_->CreateSubPage(0);
    EXPECT_NE(nullptr, dynamic_cast<CDlgSummary*>(Sub()));
    WindowHandle remuxers = muxer_->GetItem(MuxerRemuxerList);
    // Fatal as well, since row 7 is read below.
    ASSERT_EQ(8, GetItemCount(remuxers)) << "every multiplexer can remultiplex";
    EXPECT_EQ("MP4Box", GetItemString(remuxers, 0));
    EXPECT_EQ("VCD", GetItemString(remuxers, 7));
}

TEST_F(MuxerPageGuiTest, TheExternalRadiosStoreTheirValueAndOnlyChosenEnablesTheList) {
    // The stored numbers run against the order of the radios: automatic is 2, chosen is 1 and off
    // is 0.
    struct Case {
        int radio, stored;
        bool listEnabled;
    } cases[] = {{MuxerAutoRadio, 2, false}, {MuxerChosenRadio, 1, true}, {MuxerOffRadio, 0, false}};
    for (const Case& c : cases) {
        Tick(*muxer_, c.radio, true);
        EXPECT_EQ(c.stored, GetPrefInt("overall.container.external")) << c.radio;
        EXPECT_EQ(c.listEnabled, muxer_->GetItem(MuxerList)->IsEnabled()) << c.radio;
    }
}

TEST_F(MuxerPageGuiTest, TheHintBoxShowsOnlyForMp4FamilyRemuxedByMp4Creator) {
    // The box needs three things at once: an MP4, 3G2 or MOV container, remultiplexing switched
    // on, and MP4Creator as the remultiplexer. The first three rows vary the container, and each
    // of the last three breaks exactly one condition.
    struct Case {
        int format;
        bool remux;
        int remuxer;
        bool shown;
    } cases[] = {
        {ContainerMp4, true, MuxerMp4Creator, true},  {Container3g2, true, MuxerMp4Creator, true},
        {ContainerMov, true, MuxerMp4Creator, true},  {Container3g2, true, MuxerMp4Box, false},
        {Container3g2, false, MuxerMp4Creator, false}, {ContainerMatroska, true, MuxerMp4Creator, false},
    };
    for (const Case& c : cases) {
        // Format and remux are written straight to the preferences, which leaves the page as it
        // was; the Pick below is what makes it read them. The remuxer constant serves both as list
        // row and as expected value, so the list must keep the order of the constants.
        SetPrefInt("overall.container.format", c.format);
        SetPrefInt("overall.container.remux", c.remux);
        Pick(*muxer_, MuxerRemuxerList, c.remuxer);
        EXPECT_EQ(c.remuxer, GetPrefInt("overall.container.remuxer"));
        EXPECT_EQ(c.shown, muxer_->GetItem(MuxerHintCheck)->IsShown()) << c.format << " " << c.remuxer;
        EXPECT_EQ(c.remux, muxer_->GetItem(MuxerRemuxerList)->IsEnabled());
    }
}

TEST_F(MuxerPageGuiTest, ChangingTheContainerStoresTheMultiplexerTheCoreWouldUse) {
    // GetTask(0) below needs a task, because the engine's answer is asked for that task.
    AddTask(home_.file("clip.mp4"));
    SetPrefInt("overall.container.external", 2);
    // A starting value that the picks have to replace; a page that stored nothing would leave PMP
    // here.
    SetPrefInt("overall.container.muxer", MuxerPmp);
    for (int format : {ContainerMatroska, ContainerMp4, ContainerAvi}) {
        Pick(*muxer_, MuxerFormatList, format);
        EXPECT_EQ(format, GetPrefInt("overall.container.format"));
        // Asked after the pick, so the engine answers for the new container. The page is compared
        // with that answer and not with a fixed table.
        const int expected = GetCodecId(CodecKindMuxer, -1, GetTask(0));
        ASSERT_GE(expected, 0) << format;
        EXPECT_EQ(expected, GetPrefInt("overall.container.muxer")) << format;
    }
    // The loop ended on AVI, so this is a real change. The fixed expectation catches the case
    // where page and engine agree on a wrong multiplexer.
    Pick(*muxer_, MuxerFormatList, ContainerMatroska);
    EXPECT_EQ(MuxerMatroska, GetPrefInt("overall.container.muxer"));
}

TEST_F(MuxerPageGuiTest, TheStripOpensTheChosenMultiplexersEntryAndTsMuxerTheSummary) {
    SetPrefInt("overall.container.external", 1);
    struct Case {
        int muxer, entry;
    } cases[] = {{MuxerMp4Box, 1}, {MuxerMatroska, 2}, {MuxerMencoder, 3}, {MuxerFfmpeg, 4},
                 {MuxerPmp, 5},    {MuxerTsMuxer, 0},  {MuxerMp4Creator, 0}};
    for (const Case& c : cases) {
        SetPrefInt("overall.container.muxer", c.muxer);
        // With -1 the page picks the entry from the stored multiplexer, unlike the fixed indexes
        // used in the other tests. TsMuxer and MP4Creator have no tab of their own and land on
        // entry 0.
        main_->CreateSubPage(-1);
        EXPECT_EQ(c.entry, SubTabs()->GetSelection()) << c.muxer;
        if (c.entry == 0) EXPECT_NE(nullptr, dynamic_cast<CDlgSummary*>(Sub())) << c.muxer;
        else EXPECT_NE(nullptr, dynamic_cast<CDlgMuxerPage*>(Sub())) << c.muxer;
    }
}

TEST_F(MuxerPageGuiTest, EachMultiplexerPageEditsItsOwnKey) {
    // MEncoder and FFmpeg keep their options under videoenc keys, while the other two use muxer
    // keys.
    struct Case {
        int entry;
        const char* key;
    } cases[] = {{2, "muxer.matroska.options"},
                 {3, "videoenc.mencoder.options"},
                 {4, "videoenc.ffmpeg.options"},
                 {5, "muxer.pmp.options"}};
    for (const Case& c : cases) {
        main_->CreateSubPage(c.entry);
        // Sub() is asked again after each switch, as it stands for the page now shown.
        Type(*Sub(), OptionsLineEdit, "--title Velq");
        EXPECT_STREQ("--title Velq", GetPrefString(c.key)) << c.entry;
    }
    main_->CreateSubPage(1);
    Tick(*Sub(), MuxerIsmaCheck, true);
    EXPECT_EQ(1, GetPrefInt("muxer.mp4box.isma"));
}

TEST_F(MuxerPageGuiTest, TheOptionsButtonsOpenTheSettingsOfTheirMultiplexer) {
    // Static, so that the lambda below can use it without a capture. It outlives the test body,
    // hence the clear for a repeated run.
    static std::vector<std::string> opened;
    opened.clear();
    InstallWebServerHooks();
    // A copy of the current services with one entry replaced, so the rest keep working as before.
    CommandServices services = Services();
    services.openBrowserWindow = [](const char* url, const char* caption, int width, int height) {
        opened.push_back(std::string(caption) + " " + std::to_string(width) + "x" + std::to_string(height) + " " + url);
    };
    SetCommandServices(services);
    // Derived from the process id so that test processes running side by side seldom meet on one
    // port: id 41234 gives 30000 + 1234 = 31234, and the range ends at 49999.
    SetPrefInt("overall.httpd.port", 30000 + getpid() % 20000);
    TheStartup().webServerRuns = false;
    SetPrefInt("overall.container.muxer", MuxerMatroska);
    SetPrefInt("overall.container.remuxer", MuxerVcd);
    muxer_->OnClicked(MuxerOptionsButton, 0, nullptr);
    muxer_->OnClicked(MuxerRemuxerOptionsButton, 0, nullptr);
    // Built after the clicks, from the port the engine host holds and not from the preference.
    const std::string base = "http://localhost:" + std::to_string(GetEngineHost().httpPort) + "/prefs/";
    EXPECT_EQ((std::vector<std::string>{"Muxer Options 800x600 " + base + "?path=muxer.matroska",
                                        "Muxer Options 800x600 " + base}),
              opened)
        << "VCD has no page of its own: the preference root";
    // The server is stopped while its hooks are still in place; only then are hooks and services
    // put back to empty ones.
    StopHttpServer(GetEngineHost());
    SetWebServerHooks(WebServerHooks{});
    SetCommandServices(CommandServices{});
}

}  // namespace
