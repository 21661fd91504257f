// The audio tab, the sound page, its second layout and the audio encoder
// pages on the virtual display, in the real main window with its task list
// and the program's own definitions: every page opens with its bound
// controls, and the pages' rules between their controls hold.
#include "core/engine/web_server_link.h"
#include "core/host/engine_host.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/audio_encoder_pages.h"
#include "gui/audio_page_ids.h"
#include "gui/command_services.h"
#include "gui/control_access.h"
#include "gui/dlg_audio.h"
#include "gui/dlg_main.h"
#include "gui/dlg_sound.h"
#include "gui/dlg_summary.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/option_pages.h"
#include "gui/resource_ids.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/window_xid.h"
#include "server/engine_link.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/modal_dialog_stand_in.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/window_picture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using gui_test::DrawsMoreThanAPlainArea;
using gui_test::PumpFor;
using gui_test::PumpUntil;
using gui_test::Screenshot;

// Positions among the main window's option tabs; SetUp also uses the second as an index into
// OptionPageTable().
constexpr int kAudioTab = 3, kSoundTab = 6;
// The strip has one entry more than this, because Summary stands at 0. Encoder item n is therefore
// strip entry n + 1: LAME is item 0 and entry 1, FLAC is item 16 and entry 17.
constexpr int kEncoderItems = 28;  // the items of "overall.audio.encoder"

// The addresses the pages asked to open, in order. SetUp empties the list and puts in the service
// that fills it.
std::vector<std::string> g_browserPages;
int g_chooserCalls = 0;
std::string g_chosenFile;  // empty: the chooser is cancelled

// Answers at once with g_chosenFile and counts the call, so a test can tell a cancelled dialog
// from one that was not opened. Cancelling is a false result with an empty path.
bool StandInChooser(WindowHandle, const FileChoice&, std::string& chosen) {
    ++g_chooserCalls;
    chosen = g_chosenFile;
    return !g_chosenFile.empty();
}

// A real modal stand-in for the file dialog: the queue changes while it is open.
std::function<void()> g_whileOpen;
// ShowModalStandIn holds this function up while events still run, so the change has to be
// scheduled before it: g_whileOpen runs 100 ms later, inside the open dialog. g_answeredMeanwhile
// turns true only after the change, which lets the test check that it really came in between. A
// test sets g_whileOpen first, since calling an empty std::function throws.
bool ModalStandInChooser(WindowHandle, const FileChoice&, std::string& chosen) {
    gui_test::g_answeredMeanwhile = false;
    gui_test::Later later;
    later.Run(100, [] {
        g_whileOpen();
        gui_test::g_answeredMeanwhile = true;
    });
    gui_test::ShowModalStandIn("Set external audio file");
    chosen = "/media/commentary.mp3";
    return true;
}

// Opens the audio tab in a real main window and keeps typed pointers to the audio and sound pages.
// Browser calls and the file dialog go to the recorders above. Tests act on the pages through
// Pick, Type, Tick and Scroll and then read the preferences, because a control's effect shows
// there first.
class AudioPagesGuiTest : public gui_test::OptionPageGuiTest {
protected:
    // Calls ShellTest::SetUp directly and opens the page itself as the last step, so the hooks,
    // the port and the encoder paths are in place before a page is made.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        // The local pages are recorded instead of shown; the server "runs" on a made-up port.
        g_browserPages.clear();
        CommandServices services = Services();
        // Only this one service is replaced; the others in the copied table stay as the shell
        // fixture left them.
        services.openBrowserWindow = [](const char* url, const char*, int, int) { g_browserPages.emplace_back(url); };
        SetCommandServices(services);
        GetEngineHost().httpPort = 8080;
        TheStartup().webServerRuns = true;
        g_chooserCalls = 0;
        g_chosenFile.clear();
        SetFileChooser(StandInChooser);
        // Installed encoders: making their pages opens no download page.
        SetPrefString("audioenc.nero.path", "sh");
        SetPrefString("audioenc.fraunhofer.path", "sh");
        ASSERT_NO_FATAL_FAILURE(OpenPage(kAudioTab));
        audio_ = dynamic_cast<CDlgAudio*>(page_);
        // The sound page is taken from the table without being shown; tests that use its controls
        // on screen call ShowTab(kSoundTab) first.
        sound_ = dynamic_cast<CDlgSound*>(OptionPageTable()[kSoundTab]);
        ASSERT_NE(nullptr, audio_);
        ASSERT_NE(nullptr, sound_);
    }
    void TearDown() override {
        // The chooser and the services are global, so they are taken out here and do not reach the
        // next test. The page closes while the engine is still installed.
        SetFileChooser(nullptr);
        SetCommandServices(CommandServices{});
        ClosePage();
        shell_test::RemoveRealEngine();
        AppHost().httpPort = 0;
        ShellTest::TearDown();
    }
    void ShowTab(int index) {
        main_->ShowOptionPage(index);
        main_->CreateSubPage(-1);
    }
    // The strip's page of that index, made as a click on its entry makes it.
    COptionTab* StripPage(int index) {
        // The result is whatever page the main window now holds as its sub page. Finish with it
        // before asking for another entry, since the next call changes main_->subPage.
        main_->CreateSubPage(index);
        return main_->subPage;
    }
    // Moving the bar from code does not tell the page, so the scroll is reported by hand, as the
    // end of a drag.
    static void Scroll(CDialogWindow& page, int id, int position) {
        SetTrackPosition(page.GetItem(id), position);
        page.OnScroll(id, ScrollEnd);
    }
    static const char* KeyOf(CDialogWindow& page, int id) {
        // The table ends at the row with id 0. A control without a row gives null, and the key is
        // read at the moment of the call, so a page that re-keys its rows gives a new answer.
        for (ControlBinding* row = page.GetBindings(); row->id; ++row)
            if (row->id == id) return row->key;
        return nullptr;
    }
    static wxSlider* Slider(CDialogWindow& page, int id) { return dynamic_cast<wxSlider*>(page.GetItem(id)); }
    // A control the page does not have counts as not shown. IsShown() looks at the control's own
    // flag and not at its parents, so this also works on a page that is not in front.
    static bool Shown(CDialogWindow& page, int id) { return page.GetItem(id) && page.GetItem(id)->IsShown(); }
    // Here wxWidgets does look at the parents: a control in a disabled window reads as disabled
    // too.
    static bool Enabled(CDialogWindow& page, int id) { return page.GetItem(id) && page.GetItem(id)->IsEnabled(); }
    // Puts a task in the queue without opening the path, so the file need not exist. Its streams
    // get the ids 0, 1, 2 and so on, two channels each, and the flag says the task has them. Row 0
    // is selected afterwards, so the new task becomes the current one only if the queue was empty.
    Task* AddTask(const char* path, int audioStreams) {
        Task* task = AllocTask(path);
        for (int n = 0; n < audioStreams; ++n) {
            AudioStreamInfo stream;
            stream.id = n;
            stream.channels = 2;
            task->audioStreams.push_back(stream);
        }
        task->flags |= TaskHasStreams;
        AppendTask(task);
        TheFileList().Refill();
        TheFileList().SelectRow(0, true);
        return task;
    }
    // More than two colours in the window's picture: something is drawn.
    static bool DrawsSomething(WindowHandle window) {
        return DrawsMoreThanAPlainArea(Screenshot(GetWindowXid(window)));
    }

    CDlgAudio* audio_ = nullptr;
    CDlgSound* sound_ = nullptr;
};

TEST_F(AudioPagesGuiTest, BothTabsTheirConfigLayoutAndEveryStripPageOpenWithTheirBoundControls) {
    auto* tabs = dynamic_cast<CTabStrip*>(main_->GetItem(MainOptionTabs));
    std::set<std::string> titles;
    for (int n = 0; n < tabs->GetTabCount(); ++n) titles.insert(tabs->GetTabText(n));
    EXPECT_TRUE(titles.count("Audio"));
    EXPECT_TRUE(titles.count("Sound"));
    // How many rows are bound; each names a defined key and a control of the page.
    auto everyBoundControlExists = [](CDialogWindow& page, const std::string& name, int absent = 0) {
        // A page without a window ends the check at once, as every control lookup after it would
        // fail too. Rows without a key are passed over, and so is the one control the caller names
        // as absent.
        EXPECT_NE(nullptr, page.hwnd) << name;
        if (!page.hwnd) return 0;
        int bound = 0;
        for (ControlBinding* row = page.GetBindings(); row->id; ++row) {
            if (!row->key || row->id == absent) continue;
            ++bound;
            int32_t type = 0;
            EXPECT_NE(nullptr, page.GetItem(row->id)) << name << ": control " << row->id << " for " << row->key;
            EXPECT_EQ(0, GetPrefInfo(row->key, PrefInfoType, &type)) << name << ": " << row->key;
        }
        return bound;
    };
    everyBoundControlExists(*audio_, "audio tab");
    everyBoundControlExists(*sound_, "sound tab");
    CDlgAudioCfg config;
    // The second layout is no tab of its own, so the test makes its window on the main window and
    // destroys it again before going on.
    ASSERT_NE(nullptr, config.CreateDialogOnHwnd(&ProgramModule(), config.templateId, main_->hwnd));
    everyBoundControlExists(config, "audio config", SoundDelayEdit);  // its delay box is another
    EXPECT_EQ(nullptr, config.GetItem(SoundDelayEdit));
    EXPECT_NE(nullptr, config.GetItem(SoundStreamList));
    EXPECT_NE(nullptr, config.GetItem(SoundChannelDelayEdit));
    config.Destroy();

    auto* strip = dynamic_cast<CTabStrip*>(main_->GetItem(MainSubTabs));
    ASSERT_EQ(1 + kEncoderItems, strip->GetTabCount());
    EXPECT_EQ("Summary", strip->GetTabText(0));
    EXPECT_EQ("LAME", strip->GetTabText(1));
    EXPECT_EQ(1, strip->GetSelection()) << "the job's encoder (LAME) is selected";
    EXPECT_NE(nullptr, dynamic_cast<CDlgLameMP3*>(main_->subPage));

    // Strip entries that have a page class of their own, 18 of the 28. The other ten must open as
    // CDlgNull.
    const std::set<int> ownPages = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18, 21, 23, 25};
    // Kept to compare after the loop: walking through every entry must leave the job's encoder as
    // it was.
    const int encoderBefore = GetPrefInt("overall.audio.encoder");
    for (int index = 1; index <= kEncoderItems; ++index) {
        COptionTab* page = StripPage(index);
        ASSERT_NE(nullptr, page) << index;
        const std::string name = "strip page " + std::to_string(index);
        const int bound = everyBoundControlExists(*page, name);
        if (ownPages.count(index)) {
            // A page of its own must also bind at least one control; an empty table would pass the
            // lambda without a single check.
            EXPECT_EQ(nullptr, dynamic_cast<CDlgNull*>(page)) << name;
            EXPECT_GT(bound, 0) << name;
        } else {
            auto* placeholder = dynamic_cast<CDlgNull*>(page);
            ASSERT_NE(nullptr, placeholder) << name;
            // The placeholder knows its encoder by item number, one less than its strip entry, and
            // takes its title from the entry.
            EXPECT_EQ(index - 1, placeholder->encoder());
            EXPECT_EQ(strip->GetTabText(index), placeholder->GetTitle());
            EXPECT_NE(nullptr, page->GetItem(NullSettingsButton));
        }
    }
    EXPECT_EQ(encoderBefore, GetPrefInt("overall.audio.encoder")) << "automatic choice: the strip only shows pages";
    EXPECT_NE(nullptr, dynamic_cast<CDlgSummary*>(StripPage(0)));

    // The tool is asked for only here, so the checks above do not depend on it.
    VELQ_REQUIRE_TOOL("import");
    // Being on screen does not mean being painted yet, hence the further pump before the picture
    // is taken.
    ASSERT_TRUE(PumpUntil([&] { return audio_->hwnd->IsShownOnScreen(); }));
    PumpFor(100);
    EXPECT_TRUE(DrawsSomething(audio_->hwnd)) << "the audio tab's screenshot is blank";
    ShowTab(kSoundTab);
    ASSERT_TRUE(PumpUntil([&] { return sound_->hwnd->IsShownOnScreen(); }));
    PumpFor(100);
    EXPECT_TRUE(DrawsSomething(sound_->hwnd)) << "the sound tab's screenshot is blank";
}

TEST_F(AudioPagesGuiTest, TheModeRuleReKeysEachRatePairWithItsRangeStepAndUnit) {
    // One row is one mode of one encoder page: the key that the track bar and the edit box must
    // both be bound to, the bar's range and page step, and whether the kbps label shows. LAME in
    // mode 0 edits its quality from 0 to 9 in steps of 1; in modes 1 and 2 the same two controls
    // edit the bitrate from 8 to 320 in steps of 16.
    struct Case {
        int strip;
        const char* modeKey;
        int mode;
        int trackBar, editBox;
        const char* key;
        int minimum, maximum, page;
        int unitLabel;  // 0: the page has none to check
        bool unitShown;
    } cases[] = {
        {1, "audioenc.lame.mode", 0, LameRateTrackBar, LameRateEdit, "audioenc.lame.quality", 0, 9, 1, LameKbpsLabel, false},
        {1, "audioenc.lame.mode", 1, LameRateTrackBar, LameRateEdit, "audioenc.lame.bitrate", 8, 320, 16, LameKbpsLabel, true},
        {1, "audioenc.lame.mode", 2, LameRateTrackBar, LameRateEdit, "audioenc.lame.bitrate", 8, 320, 16, LameKbpsLabel, true},
        {2, "audioenc.vorbis.mode", 0, RateTrackBar, RateEdit, "audioenc.vorbis.quality", 0, 1000, 10, KbpsLabel, false},
        {2, "audioenc.vorbis.mode", 1, RateTrackBar, RateEdit, "audioenc.vorbis.bitrate", 32, 500, 16, KbpsLabel, true},
        {3, "audioenc.nero.mode", 0, WideTrackBar, RateEdit, "audioenc.nero.quality", 0, 100, 1, KbpsLabel, false},
        {3, "audioenc.nero.mode", 1, WideTrackBar, RateEdit, "audioenc.nero.bitrate", 16, 400, 16, KbpsLabel, true},
        {4, "audioenc.faac.mode", 0, RateTrackBar, RateEdit, "audioenc.faac.quality", 10, 500, 50, 0, false},
        {4, "audioenc.faac.mode", 1, RateTrackBar, RateEdit, "audioenc.faac.bitrate", 16, 256, 8, 0, false},
        {9, "audioenc.helixmp3.mode", 0, RateTrackBar, RateEdit, "audioenc.helixmp3.quality", 0, 150, 10, KbpsLabel, false},
        {9, "audioenc.helixmp3.mode", 1, RateTrackBar, RateEdit, "audioenc.helixmp3.bitrate", 32, 320, 16, KbpsLabel, true},
        {12, "audioenc.speex.mode", 0, RateTrackBar, RateEdit, "audioenc.speex.quality", 0, 10, 1, KbpsLabel, false},
        {12, "audioenc.speex.mode", 2, RateTrackBar, RateEdit, "audioenc.speex.bitrate", 2, 44, 8, KbpsLabel, true},
    };
    for (const Case& c : cases) {
        // The mode is stored before the page is asked for, so the binding must come from the
        // preference and not from a click.
        SetPrefInt(c.modeKey, c.mode);
        COptionTab* page = StripPage(c.strip);
        const std::string name = std::string(c.modeKey) + " " + std::to_string(c.mode);
        EXPECT_STREQ(c.key, KeyOf(*page, c.trackBar)) << name;
        EXPECT_STREQ(c.key, KeyOf(*page, c.editBox)) << name;
        wxSlider* slider = Slider(*page, c.trackBar);
        ASSERT_NE(nullptr, slider) << name;
        EXPECT_EQ(c.minimum, slider->GetMin()) << name;
        EXPECT_EQ(c.maximum, slider->GetMax()) << name;
        EXPECT_EQ(c.page, slider->GetPageSize()) << name;
        // The FAAC rows carry 0 here, which skips the label check.
        if (c.unitLabel) {
            EXPECT_EQ(c.unitShown, Shown(*page, c.unitLabel)) << name;
        }
    }

    // Switching the mode on the page re-keys the pair at once; the edit box then stores into the new key.
    SetPrefInt("audioenc.lame.mode", 0);
    COptionTab* lame = StripPage(1);
    EXPECT_EQ("Quality", lame->GetItemText(LameRateCaption));
    EXPECT_TRUE(Shown(*lame, LowestLabel));
    // Picking mode 1 must do three things on the open page: store the mode, bind both controls to
    // the bitrate and swap the caption and end labels.
    Pick(*lame, LameModeList, 1);
    EXPECT_EQ(1, GetPrefInt("audioenc.lame.mode"));
    EXPECT_STREQ("audioenc.lame.bitrate", KeyOf(*lame, LameRateEdit));
    EXPECT_EQ(320, Slider(*lame, LameRateTrackBar)->GetMax());
    EXPECT_EQ("Bitrate", lame->GetItemText(LameRateCaption));
    EXPECT_FALSE(Shown(*lame, LowestLabel));
    // Kept to show that the typed 192 lands in the bitrate alone and does not overwrite the
    // quality under the old key.
    const int quality = GetPrefInt("audioenc.lame.quality");
    Type(*lame, LameRateEdit, "192");
    EXPECT_EQ(192, GetPrefInt("audioenc.lame.bitrate"));
    EXPECT_EQ(quality, GetPrefInt("audioenc.lame.quality"));
    Scroll(*lame, LameRateTrackBar, 256);
    EXPECT_EQ(256, GetPrefInt("audioenc.lame.bitrate"));
    EXPECT_EQ("256", lame->GetItemText(LameRateEdit)) << "the edit box follows the track bar";
}

TEST_F(AudioPagesGuiTest, TwoLamePagesAtOnceKeepTheirOwnRows) {
    SetPrefInt("audioenc.lame.mode", 0);
    // Neither page gets a window; the keys can be read from the tables alone. The first is read
    // before the mode changes, the second after it.
    CDlgLameMP3 first, second;
    EXPECT_STREQ("audioenc.lame.quality", KeyOf(first, LameRateEdit));
    SetPrefInt("audioenc.lame.mode", 1);
    EXPECT_STREQ("audioenc.lame.bitrate", KeyOf(second, LameRateEdit));
    // With separate tables, re-keying one page cannot change which preference another page writes
    // to.
    EXPECT_NE(first.GetBindings(), second.GetBindings()) << "each page object has its own table";
}

TEST_F(AudioPagesGuiTest, ALamePresetTurnsTheRateModeAndChannelRowsOff) {
    // A preset other than item 0 settles rate, mode and channels itself, so those rows are off and
    // only the preset list stays usable. Picking item 0 gives them back.
    SetPrefInt("audioenc.lame.preset", 2);
    COptionTab* lame = StripPage(1);
    for (int id : {LameRateTrackBar, LameRateEdit, LameModeList, StereoList}) EXPECT_FALSE(Enabled(*lame, id)) << id;
    EXPECT_TRUE(Enabled(*lame, LamePresetList));
    Pick(*lame, LamePresetList, 0);
    for (int id : {LameRateTrackBar, LameRateEdit, LameModeList, StereoList}) EXPECT_TRUE(Enabled(*lame, id)) << id;
}

TEST_F(AudioPagesGuiTest, TheAacPlusPageFitsModeAndTypeToTheBitrate) {
    // Each row is a bitrate with a mode and type, then what the page must make of them. At 64 kbps
    // mode 3 becomes 1, while at 48 it stays. Type 0 becomes 2 at 160 kbps and 1 at 320, and type
    // 2 falls back to 0 at 96. Type 1 at 128 is already fitting and is left alone.
    struct Case {
        int kbps, mode, type;
        int modeAfter, typeAfter;
    } cases[] = {
        {64, 3, 0, 1, 0}, {48, 3, 0, 3, 0}, {160, 1, 0, 1, 2}, {320, 1, 0, 1, 1}, {96, 1, 2, 1, 0}, {128, 1, 1, 1, 1},
    };
    COptionTab* page = StripPage(5);
    ASSERT_NE(nullptr, dynamic_cast<CDlgAACPlus*>(page));
    EXPECT_EQ(8, Slider(*page, RateTrackBar)->GetPageSize());
    for (const Case& c : cases) {
        SetPrefInt("audioenc.aacplus.bitrate", c.kbps);
        SetPrefInt("audioenc.aacplus.mode", c.mode);
        SetPrefInt("audioenc.aacplus.type", c.type);
        // A refresh is enough to apply the rule, and it writes the corrected values back to the
        // preferences.
        page->UpdateControls();
        EXPECT_EQ(c.modeAfter, GetPrefInt("audioenc.aacplus.mode")) << c.kbps;
        EXPECT_EQ(c.typeAfter, GetPrefInt("audioenc.aacplus.type")) << c.kbps;
    }
    // The browse button: a cancelled dialog keeps the path, a chosen file becomes it.
    const std::string path = GetPrefString("audioenc.aacplus.path");
    // g_chosenFile is still empty here, so the chooser reports a cancel. The call count shows that
    // the button did open it.
    Tick(*page, AacPlusBrowseButton, false);
    EXPECT_EQ(1, g_chooserCalls);
    EXPECT_EQ(path, GetPrefString("audioenc.aacplus.path"));
    g_chosenFile = "/opt/winamp/Plugins/enc_aacplus.so";
    Tick(*page, AacPlusBrowseButton, false);
    EXPECT_STREQ("/opt/winamp/Plugins/enc_aacplus.so", GetPrefString("audioenc.aacplus.path"));
    EXPECT_EQ(g_chosenFile, page->GetItemText(AacPlusPathEdit));
}

TEST_F(AudioPagesGuiTest, TheAmrCodecChoiceSetsRateAndMonoAndOtherPagesRowsFollowTheirSwitches) {
    COptionTab* amr = StripPage(13);
    ASSERT_NE(nullptr, dynamic_cast<CDlgAMR*>(amr));
    struct Case {
        int radio;
        int codec, rate;
    } cases[] = {{AmrWideRadio, 1, 16000}, {AmrNarrowRadio, 0, 8000}};
    for (const Case& c : cases) {
        // Set to another value before each click, so the Mono found afterwards must come from the
        // click and not from the round before.
        SetPrefInt("overall.audio.channels", 4);
        Tick(*amr, c.radio, true);
        EXPECT_EQ(c.codec, GetPrefInt("audioenc.amr.codec"));
        EXPECT_EQ(c.rate, GetPrefInt("audiofilter.resample.samplerate"));
        EXPECT_STREQ("Mono", GetPrefEnumText("overall.audio.channels", -1)) << "both channels mixed, none dropped";
        // Just one of the two bitrate lists is on: the one that belongs to the chosen codec.
        EXPECT_EQ(c.codec == 1, Enabled(*amr, AmrWideList));
        EXPECT_EQ(c.codec == 0, Enabled(*amr, AmrNarrowList));
    }

    // The rate and correction rows only mean something in hybrid mode. The page opens with them
    // off, and ticking the box turns them on without reopening it.
    SetPrefInt("audioenc.wavpack.hybrid", 0);
    COptionTab* wavpack = StripPage(16);
    for (int id : {WideTrackBar, RateEdit, WavPackCorrectionCheck}) EXPECT_FALSE(Enabled(*wavpack, id)) << id;
    Tick(*wavpack, FirstCheck, true);
    EXPECT_EQ(1, GetPrefInt("audioenc.wavpack.hybrid"));
    for (int id : {WideTrackBar, RateEdit, WavPackCorrectionCheck}) EXPECT_TRUE(Enabled(*wavpack, id)) << id;

    // Mode 2 has no rate to set, so the bar is off until the first mode is picked.
    SetPrefInt("audioenc.fraunhofer.mode", 2);
    COptionTab* fraunhofer = StripPage(10);
    EXPECT_FALSE(Enabled(*fraunhofer, RateTrackBar));
    Pick(*fraunhofer, FirstList, 0);
    EXPECT_TRUE(Enabled(*fraunhofer, RateTrackBar));
    EXPECT_TRUE(Enabled(*fraunhofer, RateEdit));

    COptionTab* ffmpeg = StripPage(14);
    EXPECT_EQ(64, Slider(*ffmpeg, WideTrackBar)->GetPageSize());

    // The PCM page: raw samples, one file per channel.
    COptionTab* pcm = StripPage(23);
    Tick(*pcm, SecondRadio, true);
    Tick(*pcm, FirstCheck, true);
    // An index of -1 asks for the text of the current value; an index from 0 up asks for the text
    // of that item.
    EXPECT_STREQ("Raw PCM", GetPrefEnumText("audioenc.pcm.format", -1));
    EXPECT_EQ(1, GetPrefInt("audioenc.pcm.separate"));
    Tick(*pcm, FirstRadio, true);
    EXPECT_STREQ("WAV", GetPrefEnumText("audioenc.pcm.format", -1));
}

TEST_F(AudioPagesGuiTest, ThePlaceholderOpensTheSettingsOfItsOwnEncoder) {
    // The pages below belong to other encoders, so an address built from the job's encoder instead
    // of the page's own would show up as a mismatch.
    ASSERT_STREQ("LAME", GetPrefEnumText("overall.audio.encoder", -1)) << "the job would use LAME";
    struct Case {
        int strip;
        const char* page;
    } cases[] = {{6, "prefs/?path=audioenc.qtaac"}, {15, "prefs/?path=audioenc.mencoder"}, {27, "prefs/?path=audioenc.twolame"},
                 {8, "wmcfg/"}};
    for (const Case& c : cases) {
        // Emptied before the page is made, so an address opened just by showing the page would
        // also break the comparison.
        g_browserPages.clear();
        COptionTab* page = StripPage(c.strip);
        ASSERT_NE(nullptr, dynamic_cast<CDlgNull*>(page)) << c.strip;
        page->OnClicked(NullSettingsButton, CodeClicked, page->GetItem(NullSettingsButton));
        page->OnClicked(IdOk, CodeClicked, nullptr);  // any button of the page
        // Both clicks must have opened the same address, hence two equal entries. Entry 8 leads to
        // a page of its own instead of the preference tree.
        EXPECT_EQ(std::vector<std::string>(2, std::string("http://localhost:8080/") + c.page), g_browserPages) << c.strip;
    }
}

TEST_F(AudioPagesGuiTest, ThePlaceholderStartsTheServerBeforeItMakesTheAddress) {
    InstallWebServerHooks();
    // Gives a port from 30000 to 49999, for example 42345 for process 12345, so test processes
    // running side by side seldom meet on one.
    SetPrefInt("overall.httpd.port", 30000 + getpid() % 20000);
    // Takes back what SetUp pretends: no port and no running server, so the click has to start
    // one.
    GetEngineHost().httpPort = 0;
    TheStartup().webServerRuns = false;
    COptionTab* page = StripPage(6);
    ASSERT_NE(nullptr, dynamic_cast<CDlgNull*>(page));
    page->OnClicked(NullSettingsButton, CodeClicked, page->GetItem(NullSettingsButton));
    // Read after the click, because the address must hold the port the server got. An address made
    // before the start would still contain 0.
    const int port = GetEngineHost().httpPort;
    EXPECT_NE(0, port) << "the server runs";
    EXPECT_EQ(std::vector<std::string>{"http://localhost:" + std::to_string(port) + "/prefs/?path=audioenc.qtaac"},
              g_browserPages);
    // The server stops before its hooks are emptied.
    StopHttpServer(GetEngineHost());
    SetWebServerHooks(WebServerHooks{});
}

TEST_F(AudioPagesGuiTest, DownloadPagesOfMissingEncodersOpenOnceARun) {
    // A stand-in xdg-open first on PATH records the addresses.
    TempDir bin;
    const std::string opened = bin.file("opened.txt");
    {
        // The inner block closes the file, so the script is complete on disk before anything runs
        // it.
        std::ofstream script(bin.file("xdg-open"));
        // Appending gives one line for each call, so a page opened twice would leave two lines.
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << opened << "\n";
    }
    ASSERT_EQ(0, RunProgram({"chmod", "+x", bin.file("xdg-open")}).exitCode);
    // The old search path is kept for putting back; the test's folder goes in front of it so that
    // other programs are still found.
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
    // Replaces the paths from SetUp with ones that do not exist, which makes both encoders count
    // as missing.
    SetPrefString("audioenc.nero.path", "/nonexistent/neroAacEnc");
    SetPrefString("audioenc.fraunhofer.path", "/nonexistent/mp3sEncoder");
    // Entry 3 is Nero and entry 10 Fraunhofer. The second round must open nothing, although both
    // are still missing.
    for (int round = 0; round < 2; ++round) {
        StripPage(3);
        StripPage(10);
    }
    auto lines = [&] {
        // The file is read afresh on each call; before the first page opens it does not exist and
        // the list is empty.
        std::ifstream in(opened);
        std::vector<std::string> seen;
        for (std::string line; std::getline(in, line);) seen.push_back(line);
        return seen;
    };
    // The script runs in a process of its own, so the lines arrive some time later. After the
    // second one the test waits a little longer, to catch a third that should not come.
    ASSERT_TRUE(PumpUntil([&] { return lines().size() >= 2; }, 5000));
    PumpFor(300);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ((std::vector<std::string>{"https://www.velquarion.invalid/dl/neroaac.html",
                                        "https://www.velquarion.invalid/dl/fraunhofer.html"}),
              lines());
}

TEST_F(AudioPagesGuiTest, TheTabsControlsFollowAudioCopyAndAutomaticChoice) {
    // The first four numbers are the settings, the five flags say which controls are then on. With
    // audio off everything but the main check box is off, whatever the rest says. Copying turns
    // off format and sample rate, since nothing is encoded. The automatic choices take away only
    // the list they decide.
    struct Case {
        int enabled, copy, autoSource, autoEncoder;
        bool source, encoder, format, rate, copyBox;
    } cases[] = {
        {0, 0, 0, 0, false, false, false, false, false},
        {0, 0, 1, 1, false, false, false, false, false},
        {1, 0, 0, 0, true, true, true, true, true},
        {1, 1, 0, 0, true, true, false, false, true},
        {1, 0, 1, 1, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SetPrefInt("overall.audio.enabled", c.enabled);
        SetPrefInt("overall.audio.copy", c.copy);
        SetPrefInt("overall.audio.autoSource", c.autoSource);
        SetPrefInt("overall.audio.autoEncoder", c.autoEncoder);
        audio_->UpdateControls();
        // The distance from the start of the array is the row's index.
        const std::string name = "case " + std::to_string(&c - cases);
        EXPECT_TRUE(Enabled(*audio_, AudioEnabledCheck)) << name;
        EXPECT_EQ(c.source, Enabled(*audio_, AudioSourceList)) << name;
        EXPECT_EQ(c.encoder, Enabled(*audio_, AudioEncoderList)) << name;
        EXPECT_EQ(c.format, Enabled(*audio_, AudioFormatList)) << name;
        EXPECT_EQ(c.rate, Enabled(*audio_, AudioSampleRateCombo)) << name;
        EXPECT_EQ(c.copyBox, Enabled(*audio_, AudioCopyCheck)) << name;
    }
    // With audio off, toggling the automatic source choice leaves the source list off.
    Tick(*audio_, AudioEnabledCheck, false);
    // The order matters: audio goes off first, so turning the automatic choice off would enable
    // the list if the page looked at that setting alone.
    Tick(*audio_, AudioAutoSourceCheck, false);
    EXPECT_EQ(0, GetPrefInt("overall.audio.autoSource"));
    EXPECT_FALSE(Enabled(*audio_, AudioSourceList));
}

TEST_F(AudioPagesGuiTest, TheFormatAndTheEncoderFollowEachOther) {
    // With the choice made by hand, an encoder the user picks must bring the format along. The
    // automatic case comes last.
    SetPrefInt("overall.audio.autoEncoder", 0);
    audio_->UpdateControls();
    // Finds a format's item by its text. The items end at a null or empty text, and a format that
    // is not there gives -1.
    auto formatItem = [](const char* text) {
        for (int n = 0;; ++n) {
            const char* item = GetPrefEnumText("overall.audio.format", n);
            if (!item || !*item) return -1;
            if (std::string(item) == text) return n;
        }
    };
    // FAAC cannot make HE-AAC: the format becomes the first it makes.
    ASSERT_TRUE(SetPrefFromText("overall.audio.format", "HE-AAC"));
    // Item 3 is FAAC. The stored HE-AAC is not among its formats, so the format has to move; item
    // 16 then moves it again to FLAC.
    Pick(*audio_, AudioEncoderList, 3);
    EXPECT_STREQ("LC-AAC", GetPrefEnumText("overall.audio.format", -1));
    Pick(*audio_, AudioEncoderList, 16);
    EXPECT_STREQ("FLAC", GetPrefEnumText("overall.audio.format", -1));
    Pick(*audio_, AudioEncoderList, 24);  // the command line makes anything
    EXPECT_STREQ("FLAC", GetPrefEnumText("overall.audio.format", -1));

    // LAME cannot make HE-AAC V2: a notice, nothing changed but the AAC+ settings the format implies.
    Pick(*audio_, AudioEncoderList, 0);
    // Both start at values the format does not imply, so the 0 and 3 checked below must have been
    // written by the pick.
    SetPrefInt("audioenc.aacplus.type", 2);
    SetPrefInt("audioenc.aacplus.mode", 0);
    std::string notice;
    {
        // The notice is modal and holds Pick up until it is closed, so the answer is scheduled
        // first. Its text ends up in notice.
        gui_test::Later later;
        AnswerBoxLater(later, notice);
        Pick(*audio_, AudioFormatList, formatItem("HE-AAC V2"));
    }
    EXPECT_EQ(GuiText("format_unsupported"), notice);
    // The encoder is not switched to suit the format, and the format keeps the pick although LAME
    // cannot make it.
    EXPECT_STREQ("LAME", GetPrefEnumText("overall.audio.encoder", -1));
    EXPECT_STREQ("HE-AAC V2", GetPrefEnumText("overall.audio.format", -1));
    EXPECT_EQ(0, GetPrefInt("audioenc.aacplus.type"));
    EXPECT_EQ(3, GetPrefInt("audioenc.aacplus.mode"));
    {
        gui_test::Later later;
        AnswerBoxLater(later, notice);  // LAME makes no LC-AAC either
        Pick(*audio_, AudioFormatList, formatItem("LC-AAC"));
    }
    EXPECT_EQ(1, GetPrefInt("audioenc.aacplus.type"));
    EXPECT_EQ(1, GetPrefInt("audioenc.aacplus.mode"));

    // A strip entry chosen by hand sets the encoder (entry - 1), and the format follows.
    StripPage(17);
    // Entry 17 stands for item 16, so the encoder becomes FLAC and its format replaces the LC-AAC
    // left from the notice above.
    EXPECT_STREQ("FLAC", GetPrefEnumText("overall.audio.encoder", -1));
    EXPECT_STREQ("FLAC", GetPrefEnumText("overall.audio.format", -1));
    audio_->UpdateControls();  // the next refresh
    EXPECT_EQ(16, GetSelection(audio_->GetItem(AudioEncoderList))) << "the tab shows both";
    EXPECT_EQ("FLAC", audio_->GetItemText(AudioFormatList));

    // Automatic choice: a format picks the encoder the job would use.
    SetPrefInt("overall.audio.autoEncoder", 1);
    // Now the format leads: MP3 brings the encoder back from FLAC to LAME.
    Pick(*audio_, AudioFormatList, formatItem("MP3"));
    EXPECT_STREQ("LAME", GetPrefEnumText("overall.audio.encoder", -1));
}

TEST_F(AudioPagesGuiTest, SampleRateTextsAndPicks) {
    auto* box = audio_->GetItem(AudioSampleRateCombo);
    ASSERT_EQ(10, GetItemCount(box)) << "original and the nine preset rates";
    EXPECT_EQ("original", GetItemString(box, 0));
    EXPECT_EQ("22050 Hz", GetItemString(box, 4));
    // The rows build on each other. A number is taken with or without its unit, and "original" or
    // an empty box stores 0. The two rates out of range are refused, so they show the 22050 of the
    // row before them.
    struct Case {
        const char* text;
        int stored;
    } cases[] = {{"48000", 48000}, {"44100 Hz", 44100}, {"original", 0}, {"22050", 22050},
                 {"999999", 22050}, {"-8000", 22050}, {"", 0}};
    for (const Case& c : cases) {
        Type(*audio_, AudioSampleRateCombo, c.text);
        EXPECT_EQ(c.stored, GetPrefInt("audiofilter.resample.samplerate")) << c.text;
    }
    // Item 0 is the original rate and the presets follow it, 22050 at item 4 and 44100 at item 7.
    Pick(*audio_, AudioSampleRateCombo, 7);
    EXPECT_EQ(44100, GetPrefInt("audiofilter.resample.samplerate"));
    Pick(*audio_, AudioSampleRateCombo, 0);
    EXPECT_EQ(0, GetPrefInt("audiofilter.resample.samplerate"));
    // Clears the mark that typing leaves, so that the refresh may write the stored rate into the
    // box again.
    EditMarker() = {};
    SetPrefInt("audiofilter.resample.samplerate", 32000);
    audio_->UpdateControls();
    EXPECT_EQ("32000 Hz", audio_->GetItemText(AudioSampleRateCombo));
}

TEST_F(AudioPagesGuiTest, TheStreamListAndDualAudioOfARealTwoTrackFile) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string clip = home_.file("two.mkv");
    // Without the two -map options ffmpeg would pick a single audio stream and the clip would have
    // one track.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f",
                             "lavfi", "-i", "sine=frequency=880:duration=1", "-map", "0", "-map", "1", "-c:a",
                             "pcm_s16le", "-y", clip})
                     .exitCode);
    ASSERT_NE(nullptr, TheFileList().AddFile(clip.c_str(), nullptr, 0, 0));
    TheFileList().SelectRow(0, true);
    Task* task = GetCurrentTask();
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(2u, task->audioStreams.size());
    // Set before the refresh, so the list has to select the second stream from the preference.
    SetPrefInt("overall.decoding.aid", 1);
    audio_->UpdateControls();
    WindowHandle streams = audio_->GetItem(AudioStreamList);
    ASSERT_EQ(2, GetItemCount(streams));
    EXPECT_EQ("ID: " + std::to_string(task->audioStreams[0].id), GetItemString(streams, 0));
    EXPECT_EQ(1, GetSelection(streams));
    EXPECT_TRUE(Enabled(*audio_, AudioDualCheck)) << "two streams";
    Pick(*audio_, AudioStreamList, 0);
    EXPECT_EQ(0, GetPrefInt("overall.decoding.aid"));
    // Dual audio is stored as two numbers, tracks read and tracks written, and both move together
    // between 1 and 2.
    Tick(*audio_, AudioDualCheck, true);
    EXPECT_EQ(2, GetPrefInt("overall.audio.inputTracks"));
    EXPECT_EQ(2, GetPrefInt("overall.audio.outputTracks"));
    Tick(*audio_, AudioDualCheck, false);
    EXPECT_EQ(1, GetPrefInt("overall.audio.inputTracks"));
    EXPECT_EQ(1, GetPrefInt("overall.audio.outputTracks"));
}

TEST_F(AudioPagesGuiTest, TheExternalAudioFileOfTheTaskButNeverOfARunningOne) {
    EXPECT_FALSE(Enabled(*audio_, AudioExternalFileCheck)) << "no task";
    Task* task = AddTask("/media/a.avi", 1);
    audio_->UpdateControls();
    ASSERT_TRUE(Enabled(*audio_, AudioExternalFileCheck));
    EXPECT_TRUE(Shown(*audio_, AudioStreamList));
    EXPECT_FALSE(Shown(*audio_, AudioExternalFileEdit));

    // The chooser returns false, so the task must stay without a file and the tick the user just
    // made is taken back.
    Tick(*audio_, AudioExternalFileCheck, true);  // cancelled
    EXPECT_EQ(1, g_chooserCalls);
    EXPECT_EQ(0u, task->flags & TaskUsesAudioFile);
    EXPECT_FALSE(audio_->IsChecked(AudioExternalFileCheck)) << "the box shows the task as it is";

    g_chosenFile = "/media/commentary.mp3";
    Tick(*audio_, AudioExternalFileCheck, true);
    // The file belongs to the task and not to the preferences: a flag says it is used, and the
    // path is kept beside it. The path box then takes the place of the stream list.
    EXPECT_NE(0u, task->flags & TaskUsesAudioFile);
    EXPECT_STREQ("/media/commentary.mp3", task->audioFile.str());
    EXPECT_TRUE(Shown(*audio_, AudioExternalFileEdit));
    EXPECT_FALSE(Shown(*audio_, AudioStreamList));
    EXPECT_EQ("/media/commentary.mp3", audio_->GetItemText(AudioExternalFileEdit));
    Type(*audio_, AudioExternalFileEdit, "/media/other.mp3");
    EXPECT_STREQ("/media/other.mp3", task->audioFile.str());

    // A running job reads that text: neither the box nor the check box changes it,
    // nor while a worker has just taken the task and its state does not show it yet.
    struct Case {
        const char* what;
        TaskState state;
        bool taken;
    } cases[] = {{"encoding", TaskState::Encoding, false}, {"taken by a worker", TaskState::Ready, true}};
    for (const Case& c : cases) {
        task->state = c.state;
        if (c.taken) {
            task->flags |= TaskVisited;
            GetEngineHost().runningWorkers = 1;
        }
        audio_->UpdateControls();
        // The controls are driven directly even though they should be off, so the handlers
        // themselves must refuse the change.
        Type(*audio_, AudioExternalFileEdit, "/media/late.mp3");
        Tick(*audio_, AudioExternalFileCheck, false);
        EXPECT_STREQ("/media/other.mp3", task->audioFile.str()) << c.what;
        EXPECT_NE(0u, task->flags & TaskUsesAudioFile) << c.what;
        EXPECT_FALSE(Enabled(*audio_, AudioExternalFileCheck)) << c.what;
        // Undone in each round, so the next row starts without the mark and without a worker.
        task->flags &= ~uint32_t{TaskVisited};
        GetEngineHost().runningWorkers = 0;
    }
    task->state = TaskState::Ready;

    Tick(*audio_, AudioExternalFileCheck, false);
    EXPECT_EQ(0u, task->flags & TaskUsesAudioFile);
    EXPECT_TRUE(Shown(*audio_, AudioStreamList));
}

TEST_F(AudioPagesGuiTest, ATaskThatStartsOrLeavesTheQueueWhileTheFileDialogIsOpenGetsNoFile) {
    // Each row is a change made to the task while the chooser is open. The page must look at the
    // task again after the chooser returns and drop the chosen path in both cases.
    struct Case {
        const char* what;
        std::function<void(Task*)> change;
    } cases[] = {
        {"started", [](Task* task) { task->state = TaskState::Encoding; }},
        {"removed", [](Task* task) {
             ASSERT_EQ(0, RemoveQueuedTask(task));
             TheFileList().Refill();
         }},
    };
    SetFileChooser(ModalStandInChooser);
    for (const Case& c : cases) {
        Task* task = AddTask("/media/a.avi", 1);
        audio_->UpdateControls();
        // The captured references stay valid because Tick does not return before the chooser is
        // done.
        g_whileOpen = [&] { c.change(task); };
        Tick(*audio_, AudioExternalFileCheck, true);
        EXPECT_TRUE(gui_test::g_answeredMeanwhile) << c.what;
        EXPECT_EQ(0u, task->flags & TaskUsesAudioFile) << c.what;
        // The task is read here even after it has left the queue, so the test relies on removal
        // keeping the object alive.
        EXPECT_EQ(nullptr, task->audioFile.get()) << c.what;
        task->state = TaskState::Ready;
        // Leaves the queue empty for the next row, whose AddTask selects row 0. In the removed
        // case the task is already gone, so the result is not checked.
        RemoveQueuedTask(task);
        TheFileList().Refill();
    }
}

TEST_F(AudioPagesGuiTest, TheGainBarStandsUpsideDown) {
    ShowTab(kSoundTab);
    wxSlider* bar = Slider(*sound_, SoundGainTrackBar);
    ASSERT_NE(nullptr, bar);
    // The bar's position is 1000 minus the gain, so a louder sound stands higher: 940 is a gain of
    // 60 and 1060 one of -60.
    EXPECT_EQ(940, bar->GetMin());
    EXPECT_EQ(1060, bar->GetMax());
    Type(*sound_, SoundGainEdit, "2.5");
    EXPECT_FLOAT_EQ(2.5f, GetPrefFloat("audiofilter.volume.gain"));
    // A gain of 2.5 would be 997.5; the bar holds whole numbers and shows 997, while the
    // preference keeps 2.5.
    EXPECT_EQ(997, bar->GetValue());
    EXPECT_TRUE(sound_->IsChecked(SoundGainCheck));
    // Back the other way, 1000 - 1003 = -3, which the edit box shows with one decimal.
    Scroll(*sound_, SoundGainTrackBar, 1003);
    EXPECT_FLOAT_EQ(-3.0f, GetPrefFloat("audiofilter.volume.gain"));
    EXPECT_EQ("-3.0", sound_->GetItemText(SoundGainEdit));
    // Clearing the box sets the gain itself to 0 and puts the bar in the middle; the box shows
    // whether there is a gain.
    Tick(*sound_, SoundGainCheck, false);
    EXPECT_FLOAT_EQ(0.0f, GetPrefFloat("audiofilter.volume.gain"));
    EXPECT_EQ(1000, bar->GetValue());
    EXPECT_FALSE(sound_->IsChecked(SoundGainCheck));
}

TEST_F(AudioPagesGuiTest, TheChannelMappingLists) {
    ShowTab(kSoundTab);
    EXPECT_FALSE(Enabled(*sound_, SoundOutputCountList)) << "mapping is off";
    Tick(*sound_, SoundMappingCheck, true);
    EXPECT_TRUE(Enabled(*sound_, SoundOutputCountList));
    EXPECT_TRUE(Enabled(*sound_, SoundOutputChannelList));
    EXPECT_TRUE(Enabled(*sound_, SoundSourceChannelList));
    // The list counts from one output, so item 2 stores 3.
    Pick(*sound_, SoundOutputCountList, 2);
    EXPECT_EQ(3, GetPrefInt("audiofilter.channels.output"));
    WindowHandle outputs = sound_->GetItem(SoundOutputChannelList);
    ASSERT_EQ(3, GetItemCount(outputs));
    EXPECT_EQ("Channel 3", GetItemString(outputs, 2));

    // The source list offers as many channels as the chosen layout needs, but at least the two of
    // a stereo sound, even for Mono.
    struct Case {
        const char* channels;
        int sources;
    } cases[] = {{"Original", 2}, {"Mono", 2}, {"Stereo", 2}, {"4 channels", 4}, {"5.1 channels", 6}};
    for (const Case& c : cases) {
        // The search has no end of its own, so each name in the table must be an item of the
        // preference.
        int item = 0;
        while (std::string(GetPrefEnumText("overall.audio.channels", item)) != c.channels) ++item;
        Pick(*sound_, SoundChannelsList, item);
        EXPECT_EQ(item, GetPrefInt("overall.audio.channels"));
        EXPECT_EQ(c.sources, GetItemCount(sound_->GetItem(SoundSourceChannelList))) << c.channels;
    }
    // Output channel 2 takes source channel 4; choosing it again shows that source.
    Pick(*sound_, SoundOutputChannelList, 1);
    // The lists count from 0 and the preference from 1: output row 1 is channel2, source row 3 is
    // source 4. The last layout above was 5.1, so six sources are there to pick from.
    Pick(*sound_, SoundSourceChannelList, 3);
    EXPECT_EQ(4, GetPrefInt("audiofilter.channels.channel2"));
    // Moving to another output must reload the source list from that output's own preference, in
    // both directions.
    Pick(*sound_, SoundOutputChannelList, 0);
    EXPECT_EQ(0, GetSelection(sound_->GetItem(SoundSourceChannelList))) << "channel 1 keeps source 1";
    Pick(*sound_, SoundOutputChannelList, 1);
    EXPECT_EQ(3, GetSelection(sound_->GetItem(SoundSourceChannelList)));
}

TEST_F(AudioPagesGuiTest, TheConfigLayoutsDelayGoesToEveryChannel) {
    AddTask("/media/a.avi", 3);
    // Stream 2 of the three is set beforehand, so the refresh has to select the last row.
    SetPrefInt("overall.decoding.aid", 2);
    CDlgAudioCfg config;
    ASSERT_NE(nullptr, config.CreateDialogOnHwnd(&ProgramModule(), config.templateId, main_->hwnd));
    config.UpdateControls();
    ASSERT_EQ(3, GetItemCount(config.GetItem(SoundStreamList)));
    EXPECT_EQ(2, GetSelection(config.GetItem(SoundStreamList)));
    // With delays switched off the box shows 0, whatever the channels hold.
    EXPECT_EQ("0", config.GetItemText(SoundChannelDelayEdit));
    // This layout has one box for the delay, so a typed value goes to all six channels and
    // switches the delays on.
    Type(config, SoundChannelDelayEdit, "120");
    EXPECT_EQ(1, GetPrefInt("audiofilter.delay.enabled"));
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(120, GetPrefInt(("audiofilter.delay.channel" + std::to_string(n)).c_str())) << n;
    // An empty box only switches the delays off; the six values are left as they are.
    Type(config, SoundChannelDelayEdit, "");
    EXPECT_EQ(0, GetPrefInt("audiofilter.delay.enabled"));
    EXPECT_EQ(120, GetPrefInt("audiofilter.delay.channel6")) << "the delays stay for next time";
    Type(config, SoundChannelDelayEdit, "-40");
    EXPECT_EQ(0, GetPrefInt("audiofilter.delay.enabled")) << "not a delay a channel can take";
    // Clears the mark of the typed-in box, so the refresh shows the stored 120. The refused -40
    // has left no trace in it.
    EditMarker() = {};
    SetPrefInt("audiofilter.delay.enabled", 1);
    config.UpdateControls();
    EXPECT_EQ("120", config.GetItemText(SoundChannelDelayEdit));
    Pick(config, SoundStreamList, 0);
    EXPECT_EQ(0, GetPrefInt("overall.decoding.aid"));
    config.Destroy();
}

}  // namespace
