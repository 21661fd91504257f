// The drop box on the virtual display: a definition fetched from a page over
// HTTP, refused definitions, catalogs and menus acting on the real preference
// tree, the progress caption, and a real run of a file dropped on it.
#include "gui/dlg_drop_box.h"

#include "core/host/engine_host.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/drop_box_ids.h"
#include "gui/control_access.h"
#include "gui/drop_target.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/message_loop.h"
#include "gui/notify_gui.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/task_list_link.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gui_test::Later;
using gui_test::PumpFor;
using gui_test::PumpUntil;

// Drives the real drop box window on a display against the real engine, opening it in each test
// from this definition, read from a file or cut out of a served page. A choice made in the box is
// then checked where it lands: in the preference tree, the caption, the queue or the output
// folder. The choice combo lists the box itself at 0, the two menus at 1 and 2 and the two
// catalogs at 3 and 4, and the tests pick by these positions, so a menu or catalog added here
// shifts them.
constexpr const char* kDefinition = R"(<?xml version="1.0"?>
<dropbox>
  <properties><name>Test box</name><window columns="4"/></properties>
  <menus>
    <menu text="Bitrate" key="overall.video.bitrate"/>
    <menu text="Folder" key="overall.task.destdir"/>
  </menus>
  <presets>
    <common><node key="overall.video.bitrate">777</node></common>
    <catalog text="_dropbox">
      <preset text="Matroska"><node key="overall.container.format">MKV</node></preset>
      <preset text="MP4" sel="1"><node key="overall.container.format">MP4</node>
        <node key="videoenc.x264.path">/tmp/not-x264</node></preset>
    </catalog>
    <catalog text="Sound only"><preset text="MP3"><node key="overall.video.enabled">false</node></preset></catalog>
  </presets>
</dropbox>
)";

// Answers the modal message box once it shows, keeping its text.
void AnswerBox(Later& later, int delayMs, int answer, std::string& text) {
    // A modal box blocks the code that opens it, so the answer has to be scheduled before that
    // code runs. If no modal box is up when the delay ends, nothing is answered and the text stays
    // empty. The text is held by reference and must outlive the Later object, which is why callers
    // declare it first.
    later.Run(delayMs, [&text, answer] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                text = box->GetMessage().utf8_string();
                box->EndModal(answer);
            }
    });
}

// Reads the texts back through the window, in list order, so a test can compare the whole list at
// once.
std::vector<std::string> ComboItems(CWindow& window, int id) {
    std::vector<std::string> items;
    for (int n = 0; n < GetItemCount(window.GetItem(id)); ++n) items.push_back(window.GetComboText(id, n));
    return items;
}

std::string FileUri(const std::string& path) { return "file://" + path; }

// Stands in for the GUI's own host callback: error and information messages from the engine are
// dropped with a result of 0, and other events go on to NotifyGui, so progress and task changes
// still reach the box.
int32_t KeepMessages(int32_t event, intptr_t first, intptr_t second) {
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage))
        return 0;
    return NotifyGui(event, first, second);
}

// Each test gets the definition written to its home folder, but no box: a test calls Open itself,
// so it can first set preferences or start a server.
class DropBoxGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepMessages;
        // The resources come from the source tree here; TearDown points them back at the program's
        // own folder.
        SetResourceLibrary(VELQ_SOURCE_DIR "/data/resources/");
        TheStartup().assumedAnswer = AssumeYes;
        InstallTaskList();
        definition_ = home_.file("box.xml");
        ASSERT_TRUE(WriteFile(definition_, kDefinition));
    }
    void TearDown() override {
        StopTask(nullptr);
        // The callback still forwards engine events to the GUI, so the transcoding threads are
        // given up to 30 seconds to end before the window goes away.
        WaitTranscodeThreads(30000);
        // The box is null when a test was skipped or failed before Open. The main window is a
        // plain pointer to this object, so it is cleared before the object is deleted.
        if (box_) {
            box_->Destroy();
            SetMainWindow(nullptr);
            box_.reset();
        }
        DiscardQuitMessage();
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        SetResourceLibrary(GetAppPath() + "resources/");
        ShellTest::TearDown();
    }
    // Takes a path or a URL. It returns once the window is really on screen, which the screenshots
    // and the real mouse click depend on.
    void Open(const std::string& name) {
        box_ = std::make_unique<CDlgDropBox>(name);
        ASSERT_TRUE(box_->CreateMainWindow());
        SetMainWindow(box_.get());
        box_->hwnd->Show();
        ASSERT_TRUE(PumpUntil([&] { return box_->hwnd->IsShownOnScreen(); }));
    }
    // Sets the selection and then calls the handler directly, so the choice takes effect before
    // this returns and no event has to be pumped.
    void Choose(int id, int index) {
        box_->SetCurSel(id, index);
        box_->OnSelChanged(id);
    }
    std::string definition_;
    std::unique_ptr<CDlgDropBox> box_;
};

TEST_F(DropBoxGuiTest, ADefinitionCutOutOfAFetchedPageGivesItsPictureSizeMenusAndCatalogs) {
    const std::string picture = home_.file("bg.png");
    // Smaller than 320 x 240 both ways, so the minimum size applies and a margin is left around
    // the picture. The plain colour is looked for in the screenshot below.
    ASSERT_EQ(0, RunProgram({"convert", "-size", "300x200", "xc:#c83232", picture}).exitCode);
    std::string png;
    ASSERT_GT(LoadTextFile(picture.c_str(), png), 0);
    LoopbackHttpServer server;
    // The page shows the definition as text: escaped, with line breaks.
    std::string escaped;
    // Only the characters that occur in the definition are escaped; an ampersand added to it would
    // need a case of its own.
    for (char c : std::string(kDefinition)) {
        if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '"') escaped += "&quot;";
        else if (c == '\n') escaped += "<br />\n";
        else escaped += c;
    }
    // The escaped bracket takes 4 characters and the word 6, so adding 10 lands right behind the
    // element's name, before its columns attribute. The picture's name is relative and has to be
    // resolved against the page's address, /boxes/page.html, to reach the route /boxes/bg.png.
    const size_t window = escaped.find("&lt;window");
    escaped.insert(window + 10, " bg=&quot;bg.png&quot;");
    CannedReply page, image;
    page.body = "<html><body><h1>A box</h1><pre>" + escaped + "</pre></body></html>";
    image.body = png;
    server.Route("/boxes/page.html", page);
    server.Route("/boxes/bg.png", image);
    Open(server.url("/boxes/page.html"));

    EXPECT_EQ("Test box", box_->name());
    EXPECT_EQ(2, box_->menuCount());
    // The catalog whose text is "_dropbox" is listed as "Drop box"; the other entries appear as
    // the definition writes them.
    EXPECT_EQ((std::vector<std::string>{"DropBox", "Bitrate", "Folder", "Drop box", "Sound only"}),
              ComboItems(*box_, DropBoxChoiceCombo));
    EXPECT_EQ("Test box", box_->GetItemText(DropBoxValueCombo));
    EXPECT_EQ("Velquarion Dropbox", box_->GetText());
    EXPECT_EQ(320, box_->pictureWidth()) << "a 300 x 200 picture gives at least 320 x 240";
    EXPECT_EQ(240, box_->pictureHeight());
    // The client area is the picture plus 22 pixels of height, 262 in all.
    EXPECT_EQ(wxSize(320, 240 + 22), box_->hwnd->GetClientSize());
    const wxRect work = wxDisplay(0u).GetClientArea();
    const wxRect place = box_->hwnd->GetRect();
    EXPECT_EQ(work.GetRight(), place.GetRight()) << "at the bottom-right corner of the work area";
    EXPECT_EQ(work.GetBottom(), place.GetBottom());
    EXPECT_EQ(wxRect(0, 0, 22, 22), box_->GetItem(DropBoxMenuButton)->GetRect());
    EXPECT_EQ(320 - 22, box_->GetItem(DropBoxBrowseButton)->GetRect().x);

    PumpFor(300);
    const gui_test::Picture shot = gui_test::ScreenshotOnScreen(box_->hwnd);
    ASSERT_GT(shot.width, 0);
    // The screenshot includes the window's frame, so a client point is turned into an offset from
    // the window's outer corner before the pixel is read.
    const wxPoint offset = box_->hwnd->ClientToScreen(wxPoint(160, 150)) - box_->hwnd->GetScreenRect().GetPosition();
    EXPECT_EQ(0xc83232u, shot.At(offset.x, offset.y)) << "the fetched picture, centred";
    // The 300 pixel picture in a width of 320 leaves 10 pixels on each side, and x = 2 falls in
    // the left margin.
    const wxPoint corner = box_->hwnd->ClientToScreen(wxPoint(2, 100)) - box_->hwnd->GetScreenRect().GetPosition();
    EXPECT_EQ(0u, shot.At(corner.x, corner.y)) << "black beside the centred picture";
}

TEST_F(DropBoxGuiTest, RefusedDefinitionsAreToldAndLeaveTheBoxAsItWas) {
    Open(definition_);
    ASSERT_EQ("Test box", box_->name());
    const std::string noBox = home_.file("other.xml");
    // This file exists but its dropbox element is never closed, so it fails in parsing, while the
    // missing file fails in loading. Each has its own message.
    ASSERT_TRUE(WriteFile(noBox, "<?xml version=\"1.0\"?><other><dropbox></other>"));
    struct Case {
        std::string name;
        std::string told;
    } cases[] = {{home_.file("missing.xml"), "Failed to load dropbox:\n" + home_.file("missing.xml")},
                 {noBox, "Error parsing dropbox XML"}};
    for (const Case& c : cases) {
        std::string told;
        Later later;
        // Must come before LoadXmlFile, which does not return until its message box has been
        // answered.
        AnswerBox(later, 300, wxID_OK, told);
        EXPECT_FALSE(box_->LoadXmlFile(c.name.c_str()));
        EXPECT_EQ(c.told, told);
        EXPECT_EQ("Test box", box_->name());
        EXPECT_EQ(definition_, box_->source());
        EXPECT_TRUE(box_->GetItem(DropBoxChoiceCombo)->IsShown());
    }
}

TEST_F(DropBoxGuiTest, ACatalogAppliesCommonAndItsSelectedPresetAndAMenuEditsItsPreference) {
    Open(definition_);
    // Copied before a preset is applied: the MP4 preset carries a node for this key, and the value
    // must be the same afterwards.
    const std::string x264Path = GetPrefString("videoenc.x264.path");
    Choose(DropBoxChoiceCombo, 3);  // the first catalog: after the box and the two menus
    EXPECT_EQ((std::vector<std::string>{"Matroska", "MP4"}), ComboItems(*box_, DropBoxValueCombo));
    EXPECT_EQ(1, box_->GetCurSel(DropBoxValueCombo)) << "the preset marked sel";
    EXPECT_EQ(777, GetPrefInt("overall.video.bitrate"));
    EXPECT_STREQ("MP4", GetPrefEnumText("overall.container.format", -1));
    EXPECT_EQ(x264Path, GetPrefString("videoenc.x264.path")) << "a definition never names a program";
    // Moves the bitrate away from 777, so finding 777 again after the next choice proves that the
    // common nodes were applied a second time.
    SetPrefInt("overall.video.bitrate", 1000);
    Choose(DropBoxValueCombo, 0);
    EXPECT_STREQ("MKV", GetPrefEnumText("overall.container.format", -1));
    EXPECT_EQ(777, GetPrefInt("overall.video.bitrate")) << "common comes before every preset";

    // A menu binds the value combo to its preference and shows the current value, here the 777
    // left by the preset.
    Choose(DropBoxChoiceCombo, 1);
    EXPECT_EQ("overall.video.bitrate", box_->boundKey());
    EXPECT_EQ("777", box_->GetItemText(DropBoxValueCombo));
    box_->SetItemText(DropBoxValueCombo, "1234");
    // Gives the combo's change event time to be handled before the preference is read.
    PumpFor(50);
    EXPECT_EQ(1234, GetPrefInt("overall.video.bitrate")) << "the combo edits the menu's preference";

    // Static, so that the lambda below can use it without a capture.
    static std::string chosen;
    SetBrowseForPathHook([](const char*, std::string& path) {
        path = chosen;
        return 1;
    });
    chosen = home_.file("");
    Choose(DropBoxChoiceCombo, 2);
    box_->OnClicked(DropBoxBrowseButton, 0, nullptr);
    SetBrowseForPathHook(nullptr);
    // The last character of the chosen path is left out on both sides, so a trailing separator
    // does not decide the result.
    EXPECT_EQ(chosen.substr(0, chosen.size() - 1), std::string(GetPrefString("overall.task.destdir")).substr(0, chosen.size() - 1))
        << "a folder menu's browse button chooses its folder";

    // Going back to the box itself unbinds the value combo, which shows the box's name again.
    Choose(DropBoxChoiceCombo, 0);
    EXPECT_EQ("", box_->boundKey());
    EXPECT_EQ("Test box", box_->GetItemText(DropBoxValueCombo));
}

TEST_F(DropBoxGuiTest, TheCaptionShowsOnePercentageForALoneTaskAndTwoWhenMoreAreQueued) {
    Open(definition_);
    Task* first = AllocTask(home_.file("a.avi").c_str());
    AppendTask(first);
    // No task runs in this test: the progress is set by hand and the box's handlers are called
    // directly.
    first->progress = 40.0f;
    box_->ShowProgress(first);
    EXPECT_EQ("Velquarion Dropbox - 40.0%", box_->GetText());
    AppendTask(AllocTask(home_.file("b.avi").c_str()));
    box_->ShowProgress(first);
    const std::string two = box_->GetText();
    // Only the first figure and the separator are compared; the second percentage is left open.
    EXPECT_EQ(0u, two.find("Velquarion Dropbox - 40.0% / ")) << two;
    box_->UpdateStats();
    EXPECT_EQ("Velquarion Dropbox", box_->GetText());

    // Starting a run caps the preview interval at 50: 100 becomes 50, while 30 is below the cap
    // and stays.
    for (int interval : {100, 30}) {
        SetPrefInt("overall.preview.interval", interval);
        box_->OnTranscodeStarted(false);
        EXPECT_EQ(interval > 50 ? 50 : interval, GetPrefInt("overall.preview.interval"));
        EXPECT_FALSE(box_->GetItem(DropBoxStartButton)->IsShown()) << "hidden while the queue runs";
        box_->OnTranscodeStopped();
        EXPECT_TRUE(box_->GetItem(DropBoxStartButton)->IsShown());
    }
}

TEST_F(DropBoxGuiTest, AFileDroppedOnTheBoxIsQueuedWithThePresetAndAClickOnThePictureRunsIt) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge", "lame"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 4.0;
    const std::string clip = MakeClip(home_.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    // An output folder of its own, apart from the clip and the temporary files, so the search for
    // a Matroska file below sees nothing but results.
    const std::string out = home_.file("out");
    ASSERT_EQ(0, MakeDir(out.c_str()));
    SetPrefString("overall.task.destdir", out.c_str());
    SetPrefString("overall.task.tempdir", home_.file("").c_str());
    SetPrefInt("overall.preview.mode", 1);
    Open(definition_);
    Choose(DropBoxChoiceCombo, 3);
    Choose(DropBoxValueCombo, 0);  // Matroska

    CDropTarget target;
    auto* composite = static_cast<wxDataObjectComposite*>(target.GetDataObject());
    // Dropped files arrive as a list of URIs with each line ended by CR LF. Filling the data
    // object and calling HandOver replaces the drag with the mouse.
    const std::string uris = FileUri(clip) + "\r\n";
    ASSERT_TRUE(composite->SetData(wxDF_FILENAME, uris.size(), uris.data()));
    target.HandOver();
    // The snapshot is kept, because its task is the one whose state is watched after the run
    // starts.
    QueueSnapshot queued;
    ASSERT_EQ(1u, queued.tasks().size());
    EXPECT_EQ("1 queued", std::string(dynamic_cast<wxStatusBar*>(box_->statusBar)->GetStatusText(0).utf8_str()));

    std::string asked;
    {
        Later later;
        // Scheduled before the click, since the click opens a modal question. The text becoming
        // non-empty shows that the question appeared and was answered.
        AnswerBox(later, 800, wxID_YES, asked);
        gui_test::RealClick(box_->hwnd);  // on the picture, left of the buttons' row
        ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }, 5000));
    }
    EXPECT_EQ("Starttranscoding?", asked);
    ASSERT_TRUE(PumpUntil([&] { return GetTaskState(queued.tasks()[0]) == TaskState::Done; }, 120000));
    PumpFor(500);
    bool matroska = false;
    for (const auto& entry : std::filesystem::directory_iterator(out)) matroska |= entry.path().extension() == ".mkv";
    EXPECT_TRUE(matroska) << "the preset's container";
    EXPECT_GT(box_->thumbnailCount(), 0) << "thumbnails were drawn while it ran";
    // The task can be done before the box has handled the end of the run, so the button gets time
    // to return.
    EXPECT_TRUE(PumpUntil([&] { return box_->GetItem(DropBoxStartButton)->IsShown(); }, 10000));
    PumpFor(300);
    const gui_test::Picture shot = gui_test::ScreenshotOnScreen(box_->hwnd);
    // Four columns of 120 x 90 over the 480 x 380 picture: the first tile is the bottom left one, above the bars.
    const wxPoint inTile(60, 380 - 10 - 45);
    const wxPoint at = box_->hwnd->ClientToScreen(inTile) - box_->hwnd->GetScreenRect().GetPosition();
    ASSERT_GT(shot.width, at.x);
    // The definition names no picture, so this resource serves as the background to compare with:
    // a different colour on screen at the same point means something was drawn over it.
    SDL_Surface* background = CImageBox::LoadPngResource(VELQ_SOURCE_DIR "/data/resources/", 299);
    ASSERT_NE(nullptr, background);
    Uint8 red = 0, green = 0, blue = 0;
    SDL_LockSurface(background);
    // Rows are pitch bytes apart, which can be more than the width times the bytes per pixel.
    const auto* pixel = static_cast<const uint8_t*>(background->pixels) + inTile.y * background->pitch +
                        inTile.x * background->format->BytesPerPixel;
    Uint32 value = 0;
    // Copies just the bytes of one pixel into a zeroed value, so formats with fewer than four
    // bytes work too. The colour is taken out before the surface, which owns the format, is freed.
    std::memcpy(&value, pixel, background->format->BytesPerPixel);
    SDL_GetRGB(value, background->format, &red, &green, &blue);
    SDL_UnlockSurface(background);
    SDL_FreeSurface(background);
    EXPECT_NE(static_cast<uint32_t>(red) << 16 | green << 8 | blue, shot.At(at.x, at.y)) << "a thumbnail covers the picture there";
}

}  // namespace
