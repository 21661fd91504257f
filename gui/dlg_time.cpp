/*
 * Edits the start, the end and the first audio delay of the selected tasks, while showing the
 * values of the current one. A time is a single int32 of milliseconds spread over four edit
 * fields: ShowTime splits it, and ReadTime joins it again through TimeOfFields. The delay has an
 * edit field and a track bar, and a change in one is carried to the other. OnEditChanged marks the
 * field being typed in, so that a refresh leaves a text of equal value alone.
 */
#include "gui/dlg_time.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/selected_tasks.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

ControlBinding g_bindings[] = {
    {.id = TimeSplitModeList, .key = "overall.task.splitMode"},
    {.id = TimeSplitValueEdit, .key = "overall.task.splitParam"},
    {},
};

// The order is fixed: ShowTime and TimeOfFields take hours, minutes, seconds and milliseconds by
// position.
constexpr int kStartFields[4] = {TimeStartHoursEdit, TimeStartMinutesEdit, TimeStartSecondsEdit,
                                 TimeStartMillisecondsEdit};
constexpr int kEndFields[4] = {TimeEndHoursEdit, TimeEndMinutesEdit, TimeEndSecondsEdit, TimeEndMillisecondsEdit};
constexpr int kTaskControls[] = {TimeDelayTrackBar, TimeStartHoursEdit,   TimeStartMinutesEdit, TimeStartSecondsEdit,
                                 TimeStartMillisecondsEdit, TimeEndHoursEdit, TimeEndMinutesEdit, TimeEndSecondsEdit,
                                 TimeEndMillisecondsEdit, TimeDelayEdit};

// Room for a sign and ten digits, which covers the whole int32 range, such as -2147483648.
constexpr size_t kFieldCharacters = 11;

// The split value's unit by "overall.task.splitMode".
const char* SplitUnit(int mode) {
    switch (mode) {
        case 0: return GuiText("secs");
        case 1: return GuiText("KB");
        case 2: return GuiText("frames");
        default: return "";
    }
}

long long FieldValue(const std::string& text) { return ParseLeadingInt64Saturated(text.substr(0, kFieldCharacters)); }

std::string ZeroPadded(long long value, size_t digits) {
    std::string text = FormatInt(value);
    // With three digits, 7 becomes "007"; a negative value is left alone because zeros would land
    // in front of its minus sign.
    if (value >= 0 && text.size() < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

}  // namespace

// A delay of 250 ms gives 25 + 3000 = 3025. The division drops the last digit, so 255 ms lands on
// the same position.
int DelayTrackPosition(int32_t delayMs) { return delayMs / 10 + kDelayTrackMaximum / 2; }

// Position 3025 gives 30250 - 30000 = 250 ms; the ends of the bar, 0 and 6000, are -30000 and
// 30000 ms.
int32_t DelayOfTrackPosition(int position) { return position * 10 - kDelayTrackMaximum / 2 * 10; }

int32_t TimeOfFields(const std::string& hours, const std::string& minutes, const std::string& seconds,
                     const std::string& milliseconds) {
    // Saturating, so a long run of digits gives the longest time instead of a wrapped one.
    const long long parts[4] = {FieldValue(hours), FieldValue(minutes), FieldValue(seconds), FieldValue(milliseconds)};
    constexpr long long kScale[4] = {3600000, 60000, 1000, 1};
    long long total = 0;
    for (int n = 0; n < 4; ++n) {
        const long long part = std::clamp<long long>(parts[n], -INT32_MAX, INT32_MAX);
        // Fields of 1, 2, 3 and 4 give 3600000 + 120000 + 3000 + 4 = 3723004. The total is clamped
        // after each part, so -1 hours followed by 30 minutes gives 0 and then 1800000, not a
        // negative time.
        total = std::clamp<long long>(total + part * kScale[n], 0, INT32_MAX);
    }
    return static_cast<int32_t>(total);
}

CDlgTime::CDlgTime() {
    templateId = DialogTime;
    title = "time";
}

ControlBinding* CDlgTime::GetBindings() { return g_bindings; }

bool CDlgTime::OnInit() {
    SetTrackRange(GetItem(TimeDelayTrackBar), 0, kDelayTrackMaximum);
    return true;
}

void CDlgTime::ShowField(int id, int value, size_t digits) {
    const EditMarkerState& marker = EditMarker();
    const std::string shown = GetItemText(id);
    // A "7" typed for 7 milliseconds is not turned into "007" under the cursor. An emptied field
    // is filled again, though, even when the value is 0.
    if (marker.window == hwnd && marker.id == id && !shown.empty() && FieldValue(shown) == value) return;
    ++updating;
    SetItemText(id, ZeroPadded(value, digits).c_str());
    --updating;
}

// 3723004 ms is shown as 1, 02, 03 and 004. Hours are not wrapped at 24, so the largest int32
// shows 596 of them.
void CDlgTime::ShowTime(const TimeFields& fields, int32_t ms) {
    ShowField(fields[0], ms / 3600000, 1);
    ShowField(fields[1], ms / 60000 % 60, 2);
    ShowField(fields[2], ms / 1000 % 60, 2);
    ShowField(fields[3], ms % 1000, 3);
}

int32_t CDlgTime::ReadTime(const TimeFields& fields) {
    return TimeOfFields(GetItemText(fields[0]), GetItemText(fields[1]), GetItemText(fields[2]),
                        GetItemText(fields[3]));
}

void CDlgTime::OnUpdate() {
    const bool split = GetPrefInt("overall.task.mode") == static_cast<int>(TaskMode::Split);
    EnableItem(TimeSplitModeList, split);
    EnableItem(TimeSplitValueEdit, split);
    SetItemText(TimeSplitUnitLabel, SplitUnit(GetPrefInt("overall.task.splitMode")));

    Task* task = GetCurrentTask();
    const bool selected = TheFileList().hwnd && TheFileList().NextSelectedRow(0) >= 0;
    // Editing writes to the selected tasks and the display needs a current one, so the controls
    // are enabled only when both exist.
    for (int id : kTaskControls) EnableItem(id, selected && task);
    if (!selected || !task) {
        ++updating;
        SetItemText(TimeDelayEdit, "");
        --updating;
        return;
    }
    if (!task->audioStreams.empty()) {
        const int32_t delay = task->audioStreams.front().delay;
        ShowField(TimeDelayEdit, delay, 1);
        SetTrackPosition(GetItem(TimeDelayTrackBar), DelayTrackPosition(delay));
    }
    ShowTime(kStartFields, task->begin);
    ShowTime(kEndFields, task->end);
}

void CDlgTime::StoreDelay(int32_t delayMs) {
    // Only the first audio stream carries the delay set here, and a selected task without audio is
    // passed over.
    for (Task* task : SelectedTasks(false))
        if (!task->audioStreams.empty()) task->audioStreams.front().delay = delayMs;
}

bool CDlgTime::OnEditChanged(int id) {
    const bool start = std::find(std::begin(kStartFields), std::end(kStartFields), id) != std::end(kStartFields);
    const bool end = std::find(std::begin(kEndFields), std::end(kEndFields), id) != std::end(kEndFields);
    if (!start && !end && id != TimeDelayEdit) return false;
    // What the user types here is not rewritten by the next refresh.
    EditMarker() = {hwnd, id};
    if (id == TimeDelayEdit) {
        // Eleven digits can exceed an int32, so the value is clamped before it is narrowed:
        // "99999999999" becomes 2147483647.
        const int32_t delay = static_cast<int32_t>(
            std::clamp<long long>(FieldValue(GetItemText(TimeDelayEdit)), INT32_MIN, INT32_MAX));
        StoreDelay(delay);
        // The field reaches further than the bar: a delay beyond 30 seconds either way is stored
        // in full although its position lies outside the bar's range.
        SetTrackPosition(GetItem(TimeDelayTrackBar), DelayTrackPosition(delay));
        return true;
    }
    // All four fields are read again whichever one changed: typing 5 minutes beside 1 hour stores
    // 3900000 ms, with the other two at 0.
    const int32_t ms = ReadTime(start ? kStartFields : kEndFields);
    // SelectedTasks leaves out a task being encoded: its job reads these times.
    for (Task* task : SelectedTasks(false)) (start ? task->begin : task->end) = ms;
    return true;
}

bool CDlgTime::OnScrolled(int id, int code) {
    // Only the end of a scroll counts, so a drag writes to the tasks once and not at each step on
    // the way.
    if (id != TimeDelayTrackBar || code != ScrollEnd) return false;
    const int32_t delay = DelayOfTrackPosition(GetTrackPosition(GetItem(TimeDelayTrackBar)));
    ++updating;
    SetItemText(TimeDelayEdit, FormatInt(delay).c_str());
    --updating;
    StoreDelay(delay);
    return true;
}

bool CDlgTime::OnCommand(int id) {
    if (id != TimeSelectButton) return false;
    OpenClipper(hwnd);
    return true;
}
