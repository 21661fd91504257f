// The time page on the virtual display: start and end typed for the selected
// tasks, the delay of their first audio stream by field and track bar, the
// split settings, and the button that opens the clip window.
#include "core/host/engine_host.h"
#include "core/tasks/task.h"
#include "gui/control_access.h"
#include "gui/dlg_time.h"
#include "gui/command_services.h"
#include "gui/gui_helpers.h"
#include "gui/popup_frame.h"
#include "gui/tool_windows.h"
#include "tests/gui/option_page_fixture.h"

#include <climits>

namespace {

// Types into the time page, moves its track bar and clicks its button, then checks the tasks, the
// preferences and the text shown. The page is opened in SetUp while the queue is still empty;
// tests then add tasks and select rows, since the selection decides which tasks receive a typed
// value. Times are kept in milliseconds and split over four fields, and the delay lives in a
// task's first audio stream. Values that a test sets directly reach the controls through
// UpdateControls.
constexpr int kTimePage = 8;

// The controls that depend on a selected task: the bar, four start fields, four end fields and the
// delay field. They are switched on and off together, while the split controls follow the task
// mode.
const int kTenTaskControls[] = {TimeDelayTrackBar, TimeStartHoursEdit, TimeStartMinutesEdit, TimeStartSecondsEdit,
                                TimeStartMillisecondsEdit, TimeEndHoursEdit, TimeEndMinutesEdit, TimeEndSecondsEdit,
                                TimeEndMillisecondsEdit, TimeDelayEdit};

// The opener the picture tab installs for the clip window, recording instead.
std::vector<Task*> g_clipped;
// Only records the task it was given, so the button can be tested without a real clip window. The
// list outlives a test, which is why the test using it clears it first.
int FakeClipper(WindowHandle, Task* task) {
    g_clipped.push_back(task);
    return 0;
}

class TimePageGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        OptionPageGuiTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        ASSERT_NO_FATAL_FAILURE(OpenPage(kTimePage));
        time_ = dynamic_cast<CDlgTime*>(page_);
        ASSERT_NE(nullptr, time_);
    }
    // Both the page and the popup's page are gone before the openers, services and tasks they work
    // with are taken away.
    void TearDown() override {
        ClosePage();
        FreePopupTab();
        SetToolWindowOpeners(nullptr, nullptr);
        SetCommandServices(CommandServices{});
        // One test stores the address of a plain int as a job. The pointers are cleared before the
        // table is reset, so that the reset does not meet something that is no TranscodeJob. The
        // copied vector keeps the loop independent of the temporary snapshot.
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) task->job = nullptr;
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        OptionPageGuiTest::TearDown();
    }
    // A queued task with one audio stream; every task queued so far selected.
    Task* AddSelectedTask(const char* name) {
        Task* task = AddTask(home_.file(name));
        // The delay is stored in an audio stream, so a task without one could not take it.
        task->audioStreams.emplace_back();
        const int rows = static_cast<int>(QueueSnapshot().tasks().size());
        // Selects every row and not just the new one, so a row that a test had deselected is
        // selected again by the next call.
        for (int row = 0; row < rows; ++row) TheFileList().SelectRow(row, true);
        return task;
    }
    // The fields are typed one after the other, and the page stores after each of them, so a task
    // passes through intermediate times until the last field is in.
    void TypeTime(const int (&fields)[4], const char* hours, const char* minutes, const char* seconds,
                  const char* milliseconds) {
        const char* texts[] = {hours, minutes, seconds, milliseconds};
        for (int n = 0; n < 4; ++n) Type(*time_, fields[n], texts[n]);
    }
    // Joins the texts of several fields with bars, so one comparison covers a whole time, such as
    // "1|02|03|004".
    std::string Shown(std::initializer_list<int> ids) {
        std::string text;
        for (int id : ids) text += (text.empty() ? "" : "|") + time_->GetItemText(id);
        return text;
    }
    wxSlider* DelayBar() { return dynamic_cast<wxSlider*>(time_->GetItem(TimeDelayTrackBar)); }

    static constexpr int kStart[4] = {TimeStartHoursEdit, TimeStartMinutesEdit, TimeStartSecondsEdit,
                                      TimeStartMillisecondsEdit};
    static constexpr int kEnd[4] = {TimeEndHoursEdit, TimeEndMinutesEdit, TimeEndSecondsEdit,
                                    TimeEndMillisecondsEdit};
    CDlgTime* time_ = nullptr;
};

TEST_F(TimePageGuiTest, ThePageOpensWithEveryControlAndItsDelayRange) {
    VELQ_REQUIRE_TOOL("import");
    ExpectControls(*time_, {TimeSplitModeList, TimeSplitValueEdit, TimeSplitUnitLabel, TimeSelectButton});
    for (int id : kTenTaskControls) EXPECT_NE(nullptr, time_->GetItem(id)) << id;
    ExpectDrawn(time_->hwnd);
    EXPECT_EQ(0, DelayBar()->GetMin());
    EXPECT_EQ(kDelayTrackMaximum, DelayBar()->GetMax());
    EXPECT_EQ(3, GetItemCount(time_->GetItem(TimeSplitModeList))) << "Time, Size, Frames";
}

TEST_F(TimePageGuiTest, FieldsMakeMillisecondsWithEmptyFieldsAsZeroAndNoWrapping) {
    // The first row is 1 x 3600000 + 2 x 60000 + 3 x 1000 + 4 = 3723004. Minutes may exceed 59, so
    // 90 give 5400000. A result too large for 32 bits stops at INT32_MAX, and a negative field
    // gives 0 instead of a negative time.
    struct Case {
        const char *hours, *minutes, *seconds, *milliseconds;
        int32_t ms;
    } cases[] = {
        {"1", "02", "03", "004", 3723004}, {"", "02", "03", "004", 123004}, {"", "", "", "", 0},
        {"0", "90", "0", "0", 5400000},    {"99999999999", "0", "0", "0", INT32_MAX}, {"0", "-5", "0", "0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ms, TimeOfFields(c.hours, c.minutes, c.seconds, c.milliseconds)) << c.hours << ":" << c.minutes;
}

TEST_F(TimePageGuiTest, TypedTimesGoIntoEverySelectedTaskAndNotIntoOneBeingEncoded) {
    Task* first = AddSelectedTask("a.mkv");
    Task* second = AddSelectedTask("b.mkv");
    Task* third = AddSelectedTask("c.mkv");
    Task* apart = AddTask(home_.file("d.mkv"));  // the fixture selects row 0 only
    for (int row = 0; row < 3; ++row) TheFileList().SelectRow(row, true);
    TheFileList().SelectRow(3, false);
    // Only the address of this int is used. A job pointer that is not null is what marks the task
    // as being encoded.
    static int job;
    third->job = reinterpret_cast<TranscodeJob*>(&job);  // its job reads the times
    TypeTime(kStart, "1", "02", "03", "004");
    // Empty fields count as zero, so ten minutes alone make 10 x 60000 = 600000.
    TypeTime(kEnd, "", "10", "", "");
    for (Task* task : {first, second}) {
        EXPECT_EQ(3723004, task->begin) << task->source.str();
        EXPECT_EQ(600000, task->end) << task->source.str();
    }
    for (Task* task : {third, apart}) {
        EXPECT_EQ(0, task->begin) << task->source.str();
        EXPECT_EQ(0, task->end) << task->source.str();
    }
    // One changed field is combined with what the other three still hold: 600000 + 7 x 1000 =
    // 607000.
    Type(*time_, TimeEndSecondsEdit, "7");
    EXPECT_EQ(607000, first->end);
    EXPECT_EQ(607000, second->end) << "the same end in every selected task";
}

TEST_F(TimePageGuiTest, TheCurrentTasksTimesAreShownAndWithoutASelectionTheTimeControlsAreOff) {
    Task* task = AddSelectedTask("a.mkv");
    task->begin = 3723004;
    task->end = 5000;
    task->audioStreams.front().delay = -250;
    // The task stays in the queue but is no longer selected, so the controls must go off and the
    // delay field must be empty.
    TheFileList().SelectRow(0, false);
    time_->UpdateControls();
    for (int id : kTenTaskControls) EXPECT_FALSE(time_->GetItem(id)->IsEnabled()) << id;
    EXPECT_EQ("", time_->GetItemText(TimeDelayEdit));

    TheFileList().SelectRow(0, true);
    time_->UpdateControls();
    for (int id : kTenTaskControls) EXPECT_TRUE(time_->GetItem(id)->IsEnabled()) << id;
    // Hours are shown without padding, minutes and seconds with two digits and milliseconds with
    // three.
    EXPECT_EQ("1|02|03|004", Shown({kStart[0], kStart[1], kStart[2], kStart[3]}));
    EXPECT_EQ("0|00|05|000", Shown({kEnd[0], kEnd[1], kEnd[2], kEnd[3]}));
    EXPECT_EQ("-250", time_->GetItemText(TimeDelayEdit));
    // Position 3000 stands for no delay and one step for 10 ms, so -250 ms lies 25 steps to the
    // left, at 2975.
    EXPECT_EQ(2975, DelayBar()->GetValue());

    // What is being typed stays as typed while the page refreshes.
    Type(*time_, TimeStartMinutesEdit, "5");
    time_->UpdateControls();
    EXPECT_EQ("5", time_->GetItemText(TimeStartMinutesEdit));
    // Minutes went from 2 to 5, which adds 180000 to 3723004. The value is stored although the
    // field keeps the unpadded "5".
    EXPECT_EQ(3903004, task->begin);
}

TEST_F(TimePageGuiTest, TheDelayFieldAndTrackBarStoreTheFirstAudioStreamsDelay) {
    Task* task = AddSelectedTask("a.mkv");
    task->audioStreams.emplace_back();
    // A selected task without audio streams has to be passed over, and no stream may be created
    // for it.
    Task* silent = AddTask(home_.file("silent.mkv"));
    for (int row = 0; row < 2; ++row) TheFileList().SelectRow(row, true);
    Type(*time_, TimeDelayEdit, "-1500");
    EXPECT_EQ(-1500, task->audioStreams[0].delay);
    EXPECT_EQ(0, task->audioStreams[1].delay) << "only the first stream";
    EXPECT_TRUE(silent->audioStreams.empty());
    // -1500 ms are 150 steps below the middle: 3000 - 150 = 2850.
    EXPECT_EQ(2850, DelayBar()->GetValue());

    // The delay is (position - 3000) x 10, so the ends of the bar are 30 seconds either way and
    // 3123 gives 1230.
    struct Case {
        int position;
        int32_t delay;
    } cases[] = {{3000, 0}, {0, -30000}, {6000, 30000}, {3123, 1230}};
    for (const Case& c : cases) {
        gui_test::SendScroll(DelayBar(), wxEVT_SCROLL_CHANGED, c.position);
        EXPECT_EQ(c.delay, task->audioStreams[0].delay) << c.position;
        EXPECT_EQ(std::to_string(c.delay), time_->GetItemText(TimeDelayEdit)) << c.position;
    }
    // Position 100 would mean -29000 ms. The delay stays at 1230 because this event belongs to a
    // drag still in progress.
    gui_test::SendScroll(DelayBar(), wxEVT_SCROLL_THUMBTRACK, 100);
    EXPECT_EQ(1230, task->audioStreams[0].delay) << "a drag stores nothing until it ends";
}

TEST_F(TimePageGuiTest, SplitControlsFollowTheTaskModeAndTheUnitFollowsTheSplitMode) {
    // Enabling depends on the task mode alone, the unit on the split mode alone. The Normal row
    // shows this: the controls are off, yet the unit still reads "Frames".
    struct Case {
        int taskMode;
        int splitMode;
        bool enabled;
        const char* unit;
    } cases[] = {{static_cast<int>(TaskMode::Split), 0, true, "seconds"},
                 {static_cast<int>(TaskMode::Split), 1, true, "KB"},
                 {static_cast<int>(TaskMode::Split), 2, true, "Frames"},
                 {static_cast<int>(TaskMode::Normal), 2, false, "Frames"},
                 {static_cast<int>(TaskMode::Streaming), 0, false, "seconds"}};
    for (const Case& c : cases) {
        SetPrefInt("overall.task.mode", c.taskMode);
        SetPrefInt("overall.task.splitMode", c.splitMode);
        time_->UpdateControls();
        EXPECT_EQ(c.enabled, time_->GetItem(TimeSplitModeList)->IsEnabled()) << c.taskMode;
        EXPECT_EQ(c.enabled, time_->GetItem(TimeSplitValueEdit)->IsEnabled()) << c.taskMode;
        EXPECT_EQ(c.splitMode, time_->GetCurSel(TimeSplitModeList));
        EXPECT_EQ(c.unit, time_->GetItemText(TimeSplitUnitLabel)) << c.splitMode;
    }
    // The last row left the mode at Streaming, which disables the split controls, so Split is set
    // again before they are used.
    SetPrefInt("overall.task.mode", static_cast<int>(TaskMode::Split));
    time_->UpdateControls();
    Pick(*time_, TimeSplitModeList, 1);
    EXPECT_EQ(1, GetPrefInt("overall.task.splitMode"));
    // No UpdateControls stands in between: the pick itself has to bring the label up to date.
    EXPECT_EQ("KB", time_->GetItemText(TimeSplitUnitLabel));
    Type(*time_, TimeSplitValueEdit, "700");
    EXPECT_EQ(700, GetPrefInt("overall.task.splitParam"));
}

TEST_F(TimePageGuiTest, TheSelectButtonOpensTheClipWindowOnTheCurrentTask) {
    g_clipped.clear();
    SetToolWindowOpeners(nullptr, FakeClipper);
    Task* task = AddSelectedTask("a.mkv");
    time_->OnClicked(TimeSelectButton, 0, time_->GetItem(TimeSelectButton));
    EXPECT_EQ(std::vector<Task*>{task}, g_clipped);
}

TEST_F(TimePageGuiTest, TheTimeCommandOpensANewTimePageInTheToolWindowFrame) {
    InstallToolWindows();
    Task* task = AddSelectedTask("a.mkv");
    // 61000 ms are one minute and one second, so the new page must show "01" in its minutes field
    // without any refresh by the test.
    task->begin = 61000;
    Services().openTimePage(main_->hwnd);
    auto* popup = dynamic_cast<CDlgTime*>(ThePopupFrame().page);
    ASSERT_NE(nullptr, popup);
    EXPECT_NE(time_, popup) << "a page of its own";
    ASSERT_NE(nullptr, popup->hwnd);
    EXPECT_EQ("01", popup->GetItemText(TimeStartMinutesEdit)) << "filled as it opens";
    EXPECT_FALSE(main_->hwnd->IsEnabled()) << "the main window waits";
    EXPECT_EQ("Time", ThePopupFrame().GetText());
    // Closing the frame must release the main window, which was disabled for as long as the tool
    // window was open.
    ThePopupFrame().hwnd->Close();
    EXPECT_TRUE(main_->hwnd->IsEnabled());
}

}  // namespace
