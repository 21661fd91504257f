// The subtitle page on the virtual display: its bound rows, the language code,
// the font picked by name through a font configuration of the test's own, and
// the file field for all tasks, for the current task and without one.
#include "core/tasks/task.h"
#include "gui/control_access.h"
#include "gui/dlg_subtitle.h"
#include "tests/gui/font_fixture.h"
#include "tests/gui/option_page_fixture.h"

#include <cstdlib>

namespace {

// Drives the subtitle page with simulated picks, typed text and ticks, then reads back the
// preferences, the current task and the controls. SetUp loads the default preset, resets the
// engine state and puts a font configuration of two known files in place; a test then calls Open
// itself once its preconditions stand. A subtitle file goes either to the global preference or to
// the current task, depending on the global check box. The chooser, the worker count, the task
// table and the engine host are shared by the whole process, so TearDown puts them back.
constexpr int kSubtitlePage = 9;

std::string g_chosenSubtitle;
// Stands in for the file dialog and checks the request itself, so a wrong title or filter fails in
// whichever test opens it. An empty g_chosenSubtitle makes it return false, which is how a test
// plays a cancelled dialog.
bool ChooseSubtitle(WindowHandle, const FileChoice& choice, std::string& chosen) {
    EXPECT_EQ("Set subtitle file", choice.title);
    EXPECT_NE(std::string::npos, choice.filter.find("Subtitle Files|")) << choice.filter;
    EXPECT_NE(std::string::npos, choice.filter.find("*.srt")) << choice.filter;
    chosen = g_chosenSubtitle;
    return !chosen.empty();
}

class SubtitlePageGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        OptionPageGuiTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        // The font configuration is in place before a page can open, so the font combo is filled
        // from these two files and not from the fonts of the machine.
        fonts_ = std::make_unique<font_test::FontConfigFixture>(
            std::vector<std::string>{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
    }
    // Kept out of SetUp so that a test can change fonts, locale or preferences before the page is
    // built. A fatal assertion only leaves the function it stands in, so callers wrap this one in
    // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null subtitle_.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(OpenPage(kSubtitlePage));
        subtitle_ = dynamic_cast<CDlgSubtitle*>(page_);
        ASSERT_NE(nullptr, subtitle_);
    }
    // The page closes first, while the tasks, the engine host and the fonts it was opened with
    // still exist. The steps after it undo what single tests set, such as the chooser and the
    // worker count.
    void TearDown() override {
        ClosePage();
        SetFileChooser(nullptr);
        AppHost().runningWorkers = 0;
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        fonts_.reset();
        OptionPageGuiTest::TearDown();
    }
    WindowHandle Field() { return subtitle_->GetItem(SubtitleFileEdit); }
    std::unique_ptr<font_test::FontConfigFixture> fonts_;
    CDlgSubtitle* subtitle_ = nullptr;
};

TEST_F(SubtitlePageGuiTest, ThePageOpensWithEveryControlAndTheFacesInListOrder) {
    VELQ_REQUIRE_TOOL("import");
    ASSERT_NO_FATAL_FAILURE(Open());
    ExpectControls(*subtitle_, {SubtitleModeList, SubtitleLanguageCombo, SubtitleScaleTrackBar, SubtitleStreamEdit,
                                SubtitleEncodingList, SubtitlePositionTrackBar, SubtitleOutlineTrackBar,
                                SubtitleBlurTrackBar, SubtitleFontCombo, SubtitleFileEdit, SubtitleFileButton,
                                SubtitleAdvancedButton, SubtitleGlobalCheck});
    ExpectDrawn(subtitle_->hwnd);
    WindowHandle fonts = subtitle_->GetItem(SubtitleFontCombo);
    // The two font files give two entries with Bold ahead of Book. The font test relies on this
    // order when it picks item 1 and expects DejaVuSans.ttf.
    ASSERT_EQ(2, GetItemCount(fonts));
    EXPECT_EQ("DejaVu Sans Bold", GetItemString(fonts, 0));
    EXPECT_EQ("DejaVu Sans Book", GetItemString(fonts, 1));
    EXPECT_EQ("en,eng English", subtitle_->GetComboText(SubtitleLanguageCombo, 0));
}

TEST_F(SubtitlePageGuiTest, BoundRowsStoreTheirKeysAndALanguageItemStoresItsCode) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Pick(*subtitle_, SubtitleModeList, 1);
    EXPECT_EQ(1, GetPrefInt("overall.subtitle.mode"));
    Pick(*subtitle_, SubtitleEncodingList, 2);
    EXPECT_EQ(2, GetPrefInt("overall.subtitle.encoding"));
    Type(*subtitle_, SubtitleStreamEdit, "3");
    EXPECT_EQ(3, GetPrefInt("overall.subtitle.sid"));
    // The slider stores on its scroll event, so the helper sends one with the position 5 along
    // with it.
    gui_test::SendScroll(dynamic_cast<wxSlider*>(subtitle_->GetItem(SubtitleOutlineTrackBar)), wxEVT_SCROLL_CHANGED, 5);
    EXPECT_EQ(5, GetPrefInt("overall.subtitle.outline"));
    // Item 0 reads "en,eng English" and only the part before the blank is stored. The same cut
    // applies to typed text: "de German" stores "de", while "fr" has no blank and is stored whole.
    Pick(*subtitle_, SubtitleLanguageCombo, 0);
    EXPECT_STREQ("en,eng", GetPrefString("overall.subtitle.slang"));
    Type(*subtitle_, SubtitleLanguageCombo, "de German");
    EXPECT_STREQ("de", GetPrefString("overall.subtitle.slang"));
    Type(*subtitle_, SubtitleLanguageCombo, "fr");
    EXPECT_STREQ("fr", GetPrefString("overall.subtitle.slang"));
}

TEST_F(SubtitlePageGuiTest, AFontPickedByNameStoresItsFileAndAStoredFileShowsItsName) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Pick(*subtitle_, SubtitleFontCombo, 1);
    EXPECT_EQ(fonts_->Face("DejaVuSans.ttf"), GetPrefString("overall.subtitle.font"));
    // The other direction: the preference is changed behind the page's back, so UpdateControls has
    // to run before the combo can show the name that belongs to the file.
    SetPrefString("overall.subtitle.font", fonts_->Face("DejaVuSans-Bold.ttf").c_str());
    subtitle_->UpdateControls();
    EXPECT_EQ("DejaVu Sans Bold", subtitle_->GetComboText(SubtitleFontCombo, -1));
    // A file no face has: the preference stays, the combo keeps what it showed.
    SetPrefString("overall.subtitle.font", "/usr/share/fonts/none.ttf");
    subtitle_->UpdateControls();
    EXPECT_STREQ("/usr/share/fonts/none.ttf", GetPrefString("overall.subtitle.font"));
    EXPECT_EQ("DejaVu Sans Bold", subtitle_->GetComboText(SubtitleFontCombo, -1));
}

TEST_F(SubtitlePageGuiTest, WithoutFontsTheComboIsEmptyAndAChineseLocaleStoresNoWrongFace) {
    fonts_.reset();  // first, so its end does not undo the new configuration
    fonts_ = std::make_unique<font_test::FontConfigFixture>(std::vector<std::string>{});
    // A later setenv may invalidate the pointer that getenv returned, so the text is copied at
    // once. Afterwards the pointer only tells whether the variable was set at all.
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    // Locale and empty font preference are set before Open, because the test asks what opening the
    // page does with them.
    setenv("LC_ALL", "zh_CN.GB18030", 1);
    SetPrefString("overall.subtitle.font", "");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(0, GetItemCount(subtitle_->GetItem(SubtitleFontCombo)));
    EXPECT_STREQ("", GetPrefString("overall.subtitle.font")) << "no face covers Chinese here";
    // A variable that did not exist before is removed again instead of being left as an empty
    // string.
    if (old) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
}

TEST_F(SubtitlePageGuiTest, TheFileFieldGoesToAllTasksToTheCurrentTaskOrIsOff) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // No task: off unless it is the global file.
    subtitle_->SetCheck(SubtitleGlobalCheck, false);
    subtitle_->UpdateControls();
    EXPECT_FALSE(Field()->IsEnabled());
    EXPECT_FALSE(subtitle_->GetItem(SubtitleFileButton)->IsEnabled());
    Tick(*subtitle_, SubtitleGlobalCheck, true);
    EXPECT_TRUE(Field()->IsEnabled());
    Type(*subtitle_, SubtitleFileEdit, "/media/all.srt");
    EXPECT_STREQ("/media/all.srt", GetPrefString("overall.subtitle.file"));

    Task* task = AddTask(home_.file("clip.mp4"));
    // With the box off and a task present, the field switches from the global file to the task's
    // own, so the text "/media/all.srt" must vanish from it.
    Tick(*subtitle_, SubtitleGlobalCheck, false);
    EXPECT_TRUE(Field()->IsEnabled());
    EXPECT_EQ("", subtitle_->GetItemText(SubtitleFileEdit)) << "the task's own, none yet";
    Type(*subtitle_, SubtitleFileEdit, "/media/own.srt");
    EXPECT_STREQ("/media/own.srt", task->subtitle.get());
    // Typing for the task must leave the global preference as it was.
    EXPECT_STREQ("/media/all.srt", GetPrefString("overall.subtitle.file"));
    Type(*subtitle_, SubtitleFileEdit, "");
    EXPECT_EQ(nullptr, task->subtitle.get()) << "an empty text removes it";

    SetFileChooser(ChooseSubtitle);
    // The first click is a cancel and must not touch the task. The second returns a path, which
    // has to reach both the task and the field.
    g_chosenSubtitle.clear();
    subtitle_->OnClicked(SubtitleFileButton, 0, nullptr);
    EXPECT_EQ(nullptr, task->subtitle.get()) << "cancelled";
    g_chosenSubtitle = "/media/chosen.srt";
    subtitle_->OnClicked(SubtitleFileButton, 0, nullptr);
    EXPECT_STREQ("/media/chosen.srt", task->subtitle.get());
    EXPECT_EQ("/media/chosen.srt", subtitle_->GetItemText(SubtitleFileEdit));
}

TEST_F(SubtitlePageGuiTest, ARunningTasksFileIsNeverReplaced) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Task* task = AddTask(home_.file("clip.mp4"));
    SetString(&task->subtitle, "/media/reading.srt");
    // The address is kept, not a copy of the text. The later EXPECT_EQ compares pointers, so it
    // would also catch a string that was freed and replaced by an equal one.
    const char* held = task->subtitle.get();
    subtitle_->SetCheck(SubtitleGlobalCheck, false);
    // Encoding and Finishing lock the file by the task's state alone. The third row is still
    // Ready, but counts as taken because it has been visited while a worker runs.
    struct Case {
        const char* what;
        TaskState state;
        bool taken;
    } cases[] = {{"encoding", TaskState::Encoding, false},
                 {"finishing", TaskState::Finishing, false},
                 {"taken by a worker", TaskState::Ready, true}};
    for (const Case& c : cases) {
        task->state = c.state;
        if (c.taken) {
            task->flags |= TaskVisited;
            AppHost().runningWorkers = 1;
        }
        subtitle_->UpdateControls();
        EXPECT_FALSE(Field()->IsEnabled()) << c.what;
        EXPECT_FALSE(subtitle_->StoreSubtitleFile("/media/other.srt")) << c.what;
        EXPECT_EQ(held, task->subtitle.get()) << c.what << ": the same text, not freed";
        // Undone after each row, so that neither the next row nor the Done step below is refused
        // because of a leftover flag or worker count.
        task->flags &= ~uint32_t{TaskVisited};
        AppHost().runningWorkers = 0;
    }
    // A finished task accepts a new file again, which shows that the refusals above came from the
    // state and not from the path.
    task->state = TaskState::Done;
    EXPECT_TRUE(subtitle_->StoreSubtitleFile("/media/other.srt"));
    EXPECT_STREQ("/media/other.srt", task->subtitle.get());
}

// The second item has two blanks, and only the first one counts. In " x" the blank is at position
// 0, so nothing is left in front of it and the code is empty.
TEST(LanguageCodeTest, TheCodeIsTheItemUpToItsFirstBlank) {
    EXPECT_EQ("en,eng", LanguageCode("en,eng English"));
    EXPECT_EQ("zh,chi,zho", LanguageCode("zh,chi,zho Chinese (simplified)"));
    EXPECT_EQ("fr", LanguageCode("fr"));
    EXPECT_EQ("", LanguageCode(" x"));
}

}  // namespace
