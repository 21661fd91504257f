// The streaming, AviSynth and demultiplexing pages on the virtual display:
// their bound rows, what each enables by the task mode, the restart notice,
// the playlist address shown, opened and served by the real streaming
// server, and the script template chosen through the file chooser.
#include "core/engine/web_server_link.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "gui/command_services.h"
#include "gui/dlg_avisynth.h"
#include "gui/dlg_demuxer.h"
#include "gui/dlg_remote.h"
#include "gui/dlg_url.h"
#include "gui/notify_gui.h"
#include "gui/window_route.h"
#include "server/engine_link.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>

namespace {

using gui_test::Later;
using gui_test::PumpUntil;

// Places in OptionPageTable, given both to ShowOptionPage and to CreateOptionTab.
constexpr int kDemuxerPage = 7, kAviSynthPage = 10, kStreamingPage = 11;

std::vector<std::string> g_notices;
// Stands in for NotifyGui as the host's callback and keeps just the texts of information messages,
// so a test can count the notices without a message box opening. Other events, and messages
// without a text, are passed over.
int32_t RecordNotices(int32_t event, intptr_t first, intptr_t) {
    if (static_cast<HostEvent>(event) == HostEvent::InfoMessage && HostText(first))
        g_notices.emplace_back(HostText(first));
    return 0;
}

std::string g_chosenTemplate;
FileChoice g_askedFor;
// Takes the place of the file dialog. It keeps what the page asked for, even when the answer is a
// cancel, and answers with g_chosenTemplate; an empty one stands for a cancel.
bool ChooseTemplate(WindowHandle, const FileChoice& choice, std::string& chosen) {
    g_askedFor = choice;
    chosen = g_chosenTemplate;
    return !chosen.empty();
}

// Answers the modal prompt that is open then, with OK or with its close box; keeps what it showed.
struct PromptAnswer {
    std::string caption, label, field;
};
void AnswerPromptLater(Later& later, PromptAnswer& seen, bool ok) {
    // The click that opens a prompt does not return until the prompt is closed, so the answer must
    // be arranged beforehand; it runs 300 ms later from the prompt's own event loop. seen is held
    // by reference and must outlive that moment.
    later.Run(300, [&seen, ok] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                // The texts are read before the answer is sent, since the answer closes the dialog
                // and its controls may then be gone.
                seen.caption = dialog->GetTitle().utf8_string();
                if (wxWindow* label = dialog->FindWindow(UrlLabel)) seen.label = label->GetLabel().utf8_string();
                if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(UrlEdit)))
                    seen.field = field->GetValue().utf8_string();
                // OK is sent as the command its button would give, the close box as a plain close
                // message, so both go through the dialog's own handling.
                SendWindowMessage(dialog, ok ? MsgCommand : MsgClose, ok ? MakeWParam(IdOk, CodeClicked) : 0, 0);
            }
    });
}

// A preference's value as a text, enums by their item.
std::string Stored(const char* key) {
    int32_t type = 0;
    // The type is asked of the preference itself, so a table of cases can hold its expected values
    // as plain text whatever the type of the key.
    GetPrefInfo(key, PrefInfoType, &type);
    switch (type) {
        case 1: return std::to_string(GetPrefInt(key));
        case 2: return GetPrefEnumText(key, -1);
        case 3: return GetPrefInt(key) ? "true" : "false";
        default: return GetPrefString(key);
    }
}

// Gives the pages a working engine state and host and the shipped default preferences, and records
// notices in place of showing them.
class SmallPagesGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        OptionPageGuiTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        g_notices.clear();
        // Put in after the defaults are loaded and the list emptied, so that messages from the
        // set-up do not count as notices of the page.
        AppHost().callback = RecordNotices;
    }
    void TearDown() override {
        // The page goes first, while the engine state and the host it may use are still there. The
        // chooser and the callback are then put back, so that later tests do not reach this file's
        // recorders.
        ClosePage();
        SetFileChooser(nullptr);
        AppHost().callback = NotifyGui;
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        OptionPageGuiTest::TearDown();
    }
    // The page's window, once the main window has shown it.
    COptionTab& Shown(int slot) {
        // main_ must exist, so a test calls OpenPage before this. The table is read after the page
        // has been shown, and the slot is not checked against its size.
        main_->ShowOptionPage(slot);
        return *OptionPageTable()[static_cast<size_t>(slot)];
    }
};

TEST_F(SmallPagesGuiTest, EachPageOpensInTheMainWindowWithItsControlsAndIsDrawn) {
    VELQ_REQUIRE_TOOL("import");
    // Opens the main window with its first page; the other pages are then reached through Shown in
    // the same window.
    ASSERT_NO_FATAL_FAILURE(OpenPage(kStreamingPage));
    struct Case {
        int slot;
        const char* title;
        std::vector<int> controls;
    } cases[] = {
        {kStreamingPage, "streaming",
         {RemoteListenList, RemoteWebPortText, RemoteAddressEdit, RemoteDestinationEdit, RemoteProtocolList,
          RemoteAudioPortEdit, RemoteVideoPortEdit, RemoteShowUrlButton, RemoteOpenPlaylistButton,
          RemoteAdvancedButton}},
        {kAviSynthPage, "avisynth",
         {AviSynthTemplateEdit, AviSynthTemplateButton, AviSynthSourceList, AviSynthFourccEdit,
          AviSynthKeepScriptCheck}},
        {kDemuxerPage, "demultiplexing",
         {DemuxerEnabledCheck, DemuxerAudioCheck, DemuxerVideoCheck, DemuxerList, DemuxerButton, DemuxerAudioExtEdit,
          DemuxerVideoExtEdit}},
    };
    for (const Case& c : cases) {
        COptionTab& page = Shown(c.slot);
        for (int id : c.controls) EXPECT_NE(nullptr, page.GetItem(id)) << c.title << " " << id;
        ExpectDrawn(page.hwnd);
    }
    // This page is made directly and never shown, which is enough to read its title; the pointer
    // owns it and deletes it at the end of the test.
    std::unique_ptr<COptionTab> made(CreateOptionTab(kAviSynthPage));
    EXPECT_STREQ("AviSynth", made->GetTitle()) << "never translated";
}

TEST_F(SmallPagesGuiTest, BoundControlsStoreTheirKeysAndShowThem) {
    ASSERT_NO_FATAL_FAILURE(OpenPage(kStreamingPage));
    // The pages grey their controls by the task mode and by the extraction switch. Streaming mode
    // and extraction are both on here, so that the controls edited below can be used.
    SetPrefInt("overall.task.mode", static_cast<int>(TaskMode::Streaming));
    SetPrefInt("overall.demux.enabled", 1);
    enum Action { Typed, Picked, Ticked };
    // The order of the rows matters. The port 70000 is refused and must leave the 6004 stored by
    // the row before it. The extraction switch is unticked last, because that turns off the other
    // controls of its page.
    struct Case {
        int slot, id;
        Action action;
        const char* given;  // the text typed, the item picked or "1"/"0" for a tick
        const char* key;
        const char* stored;  // the preference's text afterwards
    } cases[] = {
        {kStreamingPage, RemoteAddressEdit, Typed, "192.168.1.20", "overall.streaming.ip", "192.168.1.20"},
        {kStreamingPage, RemoteDestinationEdit, Typed, "239.0.0.7", "overall.streaming.dest", "239.0.0.7"},
        {kStreamingPage, RemoteListenList, Picked, "0", "overall.streaming.bindIP", "All interfaces"},
        {kStreamingPage, RemoteProtocolList, Picked, "0", "overall.streaming.protocol", "RTSP"},
        {kStreamingPage, RemoteAudioPortEdit, Typed, "6002", "overall.streaming.audioPort", "6002"},
        {kStreamingPage, RemoteVideoPortEdit, Typed, "6004", "overall.streaming.videoPort", "6004"},
        {kStreamingPage, RemoteVideoPortEdit, Typed, "70000", "overall.streaming.videoPort", "6004"},
        {kAviSynthPage, AviSynthTemplateEdit, Typed, "/scripts/a.avs", "videosrc.avisynth.template", "/scripts/a.avs"},
        {kAviSynthPage, AviSynthSourceList, Picked, "2", "videosrc.avisynth.source", "DirectShowSource"},
        {kAviSynthPage, AviSynthFourccEdit, Typed, "XVID", "videosrc.avisynth.fourcc", "XVID"},
        {kAviSynthPage, AviSynthKeepScriptCheck, Ticked, "1", "videosrc.avisynth.keepScript", "true"},
        {kDemuxerPage, DemuxerAudioCheck, Ticked, "0", "overall.demux.audio", "false"},
        {kDemuxerPage, DemuxerVideoCheck, Ticked, "0", "overall.demux.video", "false"},
        {kDemuxerPage, DemuxerList, Picked, "3", "overall.demux.demuxer", "mkvextract"},
        {kDemuxerPage, DemuxerAudioExtEdit, Typed, "ac3", "overall.demux.audioFileExt", "ac3"},
        {kDemuxerPage, DemuxerVideoExtEdit, Typed, "h264", "overall.demux.videoFileExt", "h264"},
        {kDemuxerPage, DemuxerEnabledCheck, Ticked, "0", "overall.demux.enabled", "false"},
    };
    for (const Case& c : cases) {
        COptionTab& page = Shown(c.slot);
        // The given text is read by the action: typed as it is, turned into an item's number, or
        // compared with "1" for a tick.
        switch (c.action) {
            case Typed: Type(page, c.id, c.given); break;
            case Picked: Pick(page, c.id, std::atoi(c.given)); break;
            case Ticked: Tick(page, c.id, *c.given == '1'); break;
        }
        EXPECT_EQ(c.stored, Stored(c.key)) << c.key << " from " << c.given;
    }
    // And the other way: a stored value is what the control shows.
    SetPrefString("overall.streaming.ip", "10.0.0.5");
    // These writes go straight to the preferences and not through a control, so UpdateControls is
    // called on each page to bring the new values onto the screen.
    SetPrefInt("overall.demux.demuxer", 2);
    SetPrefInt("videosrc.avisynth.keepScript", 0);
    Shown(kStreamingPage).UpdateControls();
    EXPECT_EQ("10.0.0.5", Shown(kStreamingPage).GetItemText(RemoteAddressEdit));
    Shown(kDemuxerPage).UpdateControls();
    EXPECT_EQ(2, Shown(kDemuxerPage).GetCurSel(DemuxerList));
    Shown(kAviSynthPage).UpdateControls();
    EXPECT_FALSE(Shown(kAviSynthPage).IsChecked(AviSynthKeepScriptCheck));
}

TEST_F(SmallPagesGuiTest, TheStreamingControlsFollowTheTaskModeAndTheProtocol) {
    ASSERT_NO_FATAL_FAILURE(OpenPage(kStreamingPage));
    COptionTab& page = *page_;
    // The rows build on each other. The ports follow the protocol in streaming mode alone: the
    // first row turns them on, the second leaves them on though its protocol is 1, the third turns
    // them off, and the fourth leaves them off though its protocol is 0. In another order the
    // second and fourth rows would expect something else.
    struct Case {
        TaskMode mode;
        int protocol;
        bool modeControls, rtpControls;
    } cases[] = {
        {TaskMode::Streaming, 0, true, true},
        {TaskMode::Normal, 1, false, true},  // outside streaming the ports keep their state
        {TaskMode::Streaming, 1, true, false},
        {TaskMode::DemuxOnly, 0, false, false},
    };
    for (const Case& c : cases) {
        SetPrefInt("overall.task.mode", static_cast<int>(c.mode));
        SetPrefInt("overall.streaming.protocol", c.protocol);
        page.UpdateControls();
        const std::string at = std::to_string(static_cast<int>(c.mode)) + "/" + std::to_string(c.protocol);
        for (int id : {RemoteProtocolList, RemoteAddressEdit, RemoteOpenPlaylistButton})
            EXPECT_EQ(c.modeControls, page.GetItem(id)->IsEnabled()) << id << " at " << at;
        // The destination needs both conditions at once: streaming mode and a protocol other than
        // 1. Unlike the ports it is turned off as soon as the mode changes.
        EXPECT_EQ(c.mode == TaskMode::Streaming && c.protocol != 1, page.GetItem(RemoteDestinationEdit)->IsEnabled())
            << at;
        for (int id : {RemoteAudioPortEdit, RemoteVideoPortEdit})
            EXPECT_EQ(c.rtpControls, page.GetItem(id)->IsEnabled()) << id << " at " << at;
        // This button stays off in each of the four cases, streaming mode with either protocol
        // included.
        EXPECT_FALSE(page.GetItem(RemoteShowUrlButton)->IsEnabled()) << at;
    }
}

TEST_F(SmallPagesGuiTest, EachNewListeningAddressShowsTheRestartNoticeOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenPage(kStreamingPage));
    COptionTab& page = *page_;
    EXPECT_EQ(std::to_string(GetPrefInt("overall.httpd.port")), page.GetItemText(RemoteWebPortText))
        << "the main server's port, which it takes when it starts";
    // Each of the two picks stores another address and brings one notice. The pick in the protocol
    // list further down must add none, so exactly two are expected.
    Pick(page, RemoteListenList, 0);
    Pick(page, RemoteListenList, 2);
    EXPECT_EQ(2, GetPrefInt("overall.streaming.bindIP"));
    Pick(page, RemoteProtocolList, 0);
    EXPECT_EQ((std::vector<std::string>{GuiText("need_restart"), GuiText("need_restart")}), g_notices);
}

// Protocol 0 gives the RTSP session description, protocol 1 the HTTP playlist, and a number beyond
// these an empty text, which means there is no address.
TEST_F(SmallPagesGuiTest, PlaylistAddressesByProtocol) {
    EXPECT_EQ("rtsp://10.0.0.5:19900/play.sdp", PlaylistAddress(0, "10.0.0.5", 19900));
    EXPECT_EQ("http://10.0.0.5:19900/playlist.m3u", PlaylistAddress(1, "10.0.0.5", 19900));
    EXPECT_EQ("", PlaylistAddress(2, "10.0.0.5", 19900));
    const std::string longHost(80, 'h');
    // In full this address would have 106 characters: 7 for the scheme, 80 for the host and 19 for
    // the port and file. It is cut to 63.
    EXPECT_EQ(63u, PlaylistAddress(1, longHost.c_str(), 19900).size());
}

// The real opener starts a desktop application; a stand-in first on PATH records its arguments.
TEST_F(SmallPagesGuiTest, OpenPlaylistShowsTheServedAddressAndOpensItOnlyWhenConfirmed) {
    TempDir dir;
    const std::string opened = dir.file("opened");
    // The script writes each argument on a line of its own and appends to the file, so a second or
    // unwanted opening would add a line and spoil the comparison further down.
    ASSERT_TRUE(
        WriteFile(dir.file("xdg-open"), "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> " + opened + "\n"));
    ASSERT_EQ(0, RunProgram({"chmod", "+x", dir.file("xdg-open")}).exitCode);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // With the temporary folder first on PATH, a search for xdg-open finds the script before a
    // real one. The old value is kept to be put back.
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);

    InstallWebServerHooks();
    SetPrefInt("overall.streaming.bindIP", 1);
    // The server tells which port it got, and that number goes into the preference and the
    // expected address, so the test depends on no fixed port being free.
    const int port = StartStreamingServer(0, dir.path().c_str());
    ASSERT_GT(port, 0);
    SetPrefInt("overall.streaming.port", port);
    SetPrefString("overall.streaming.ip", "127.0.0.1");
    SetPrefInt("overall.streaming.protocol", 1);
    SetPrefInt("overall.task.mode", static_cast<int>(TaskMode::Streaming));
    ASSERT_NO_FATAL_FAILURE(OpenPage(kStreamingPage));
    COptionTab& page = *page_;
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/playlist.m3u";

    {
        // seen is declared before later and so is destroyed after it, which keeps the text record
        // alive as long as the object that will fill it.
        PromptAnswer seen;
        Later later;
        AnswerPromptLater(later, seen, false);
        // Returns once the prompt has been answered, so the texts checked below have been filled
        // in by then.
        page.OnClicked(RemoteOpenPlaylistButton, 0, page.GetItem(RemoteOpenPlaylistButton));
        EXPECT_EQ(address, seen.field);
        EXPECT_EQ(GuiText("open_playlist"), seen.caption);
        EXPECT_NE(std::string::npos, seen.label.find("playlist URL")) << seen.label;
    }
    {
        PromptAnswer seen;
        Later later;
        AnswerPromptLater(later, seen, true);
        page.OnClicked(RemoteOpenPlaylistButton, 0, page.GetItem(RemoteOpenPlaylistButton));
    }
    // The opener is another program and may finish after the click has returned, so its file is
    // polled for up to 10 s. Exactly one line also proves that the prompt closed before opened
    // nothing.
    const bool recorded = PumpUntil([&] { return ReadFile(opened) == address + "\n"; }, 10000);
    // PATH is put back before the result is checked, so later tests find the real programs whether
    // or not the address was recorded.
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(recorded) << "the close box opens nothing, OK opens the address once: " << ReadFile(opened);

    // The address shown must also work: a plain client asks the running server for the same file.
    // The empty line at the end of the request tells the server that its head is complete.
    RawHttpClient player(port);
    ASSERT_TRUE(player.connected());
    ASSERT_TRUE(player.Send("GET /playlist.m3u HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
    RawReply reply;
    ASSERT_TRUE(player.ReadReply(reply));
    EXPECT_EQ(200, reply.status) << reply.head;
    // The server is stopped while its hooks are still in place; just afterwards they are replaced
    // by an empty set.
    DestroyStreamingServer();
    SetWebServerHooks(WebServerHooks{});
}

TEST_F(SmallPagesGuiTest, TheTemplateButtonStoresTheChosenScriptAndACancelKeepsTheOldOne) {
    ASSERT_NO_FATAL_FAILURE(OpenPage(kAviSynthPage));
    COptionTab& page = *page_;
    SetFileChooser(ChooseTemplate);
    SetPrefString("videosrc.avisynth.template", "/scripts/old.avs");
    // An empty choice makes the chooser answer as if cancelled, so the old path must survive the
    // first click.
    g_chosenTemplate.clear();
    page.OnClicked(AviSynthTemplateButton, 0, page.GetItem(AviSynthTemplateButton));
    EXPECT_STREQ("/scripts/old.avs", GetPrefString("videosrc.avisynth.template"));
    // Recorded during the cancelled call: the page has to ask for an existing file to open, not
    // for a place to save, and the filter pairs its label with two patterns.
    EXPECT_EQ("Choose an AviSynth script template", g_askedFor.title);
    EXPECT_EQ("AviSynth Script Template|*.avs;*.avt", g_askedFor.filter);
    EXPECT_FALSE(g_askedFor.save);
    g_chosenTemplate = "/scripts/new.avt";
    page.OnClicked(AviSynthTemplateButton, 0, page.GetItem(AviSynthTemplateButton));
    EXPECT_STREQ("/scripts/new.avt", GetPrefString("videosrc.avisynth.template"));
    EXPECT_EQ("/scripts/new.avt", page.GetItemText(AviSynthTemplateEdit)) << "the controls are updated";
}

TEST_F(SmallPagesGuiTest, TheDemuxSettingsAreOnInDemuxModeOrWhenExtractionIsOn) {
    ASSERT_NO_FATAL_FAILURE(OpenPage(kDemuxerPage));
    COptionTab& page = *page_;
    // The settings are on when the mode is DemuxOnly or the switch is ticked. The first row has
    // the mode without the switch, the second the switch without the mode, and the last two have
    // neither.
    struct Case {
        TaskMode mode;
        bool enabled, on;
    } cases[] = {{TaskMode::DemuxOnly, false, true},
                 {TaskMode::Normal, true, true},
                 {TaskMode::Normal, false, false},
                 {TaskMode::Streaming, false, false}};
    for (const Case& c : cases) {
        SetPrefInt("overall.task.mode", static_cast<int>(c.mode));
        SetPrefInt("overall.demux.enabled", c.enabled);
        page.UpdateControls();
        // The switch itself must stay usable in each mode, or extraction could not be turned on
        // from this page.
        EXPECT_TRUE(page.GetItem(DemuxerEnabledCheck)->IsEnabled());
        for (int id : {DemuxerAudioCheck, DemuxerVideoCheck, DemuxerList, DemuxerAudioExtEdit, DemuxerVideoExtEdit})
            EXPECT_EQ(c.on, page.GetItem(id)->IsEnabled()) << id << " in mode " << static_cast<int>(c.mode);
    }
    // The loop ends with the switch off, so in normal mode the settings start out greyed. The test
    // does not call UpdateControls after the tick: the page has to refresh itself.
    SetPrefInt("overall.task.mode", static_cast<int>(TaskMode::Normal));
    Tick(page, DemuxerEnabledCheck, true);
    EXPECT_TRUE(page.GetItem(DemuxerList)->IsEnabled()) << "ticking it turns its settings on at once";
}

}  // namespace
