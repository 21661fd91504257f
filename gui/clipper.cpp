/*
 * Plays a task's source in an external player inside a dialog and lets the user set where the clip
 * begins and ends. Open holds the task and creates the dialog, OnInit builds the panels and
 * starting marks, and RestartClipPlayback then starts the player. The commands work on marks_, in
 * milliseconds with 0 for "no point", and ShowClipMarks copies it to the controls; the task's
 * range changes when the user presses OK. Screenshot notices arrive on the player's reader thread
 * and cross over under a lock. EndWindow undoes it in a fixed order: player, its window, then the
 * hold on the task.
 */
#include "gui/clipper.h"

#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/control_access.h"
#include "gui/dlg_prompt.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/player_preview.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "gui/slave_player.h"
#include "gui/window_route.h"
#include "kzcommon/volume.h"

#include <wx/panel.h>
#include <wx/slider.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

constexpr uintptr_t kPositionTimer = 0;
constexpr int kPositionTimerMs = 200;
constexpr int32_t kColorKey = 16;
// Passed as the bar's height whatever the strip measures; just the x and width follow the marks.
constexpr int kSegmentHeight = 30;
constexpr uint32_t kSegmentColour = 0x000080;  // dark blue
// In seconds, like the time bar's range.
constexpr int kTimeBarPage = 30;
// The player takes a screenshot with the next frame it shows.
constexpr int kScreenshotWaitMs = 3000;
// Picture settings reach the installed player only through these filters: the
// "scale" filter carries brightness, contrast and saturation, "hue" the hue,
// and "screenshot" the screenshots.
constexpr const char* kPictureFilters = " -vf-add scale -vf-add hue -vf-add screenshot";

// These numbers are repeated as plain ids in the dialog template, so a control is renumbered in
// both places. The enum is unscoped so that its values pass straight to GetItem and the switch
// statements.
enum ClipperControl : int {
    PictureFrame = 1219,
    SegmentStrip = 1224,
    TimeBar = 1084,
    TimeText = 1220,
    MarkInButton = 1221,
    MarkOutButton = 1104,
    InTimeCheck = 1247,
    OutTimeCheck = 1248,
    InTimeEdit = 1132,
    OutTimeEdit = 1225,
    PlayButton = 1106,
    StopButton = 1107,
    PauseButton = 1237,
    BackButton = 1243,
    ForwardButton = 1245,
    ScreenshotButton = 1242,
    PauseTextButton = 1105,
    VolumeBar = 1068,
    LoopCheck = 1241,
    ApplyButton = 1083,
    RevertButton = 1082,
};

// Ties control ids to preference keys. A slider and the edit beside it share one key, as 1088 and
// 1090 do for brightness. The three radio buttons share videofilter.deint.mode and differ by
// value: 0 disabled, 1 enabled, 2 auto. The empty row at the end has id 0, which stops the loop in
// the revert command.
ControlBinding g_bindings[] = {
    {1238, "videofilter.postproc.level"},
    {1240, "videofilter.postproc.hdeblock"},
    {1067, "videofilter.postproc.vdeblock"},
    {1069, "videofilter.postproc.dering"},
    {1130, "videofilter.deint.algorithm"},
    {1236, "videofilter.deint.mode", 0},
    {1164, "videofilter.deint.mode", 1},
    {1293, "videofilter.deint.mode", 2},
    {1239, "videofilter.denoise.mode"},
    {1088, "videofilter.eq.brightness"},
    {1090, "videofilter.eq.brightness"},
    {1089, "videofilter.eq.contrast"},
    {1091, "videofilter.eq.contrast"},
    {1092, "videofilter.eq.saturation", 2},
    {1093, "videofilter.eq.saturation", 2},
    {1094, "videofilter.eq.hue", 2},
    {1095, "videofilter.eq.hue", 2},
    {1096, "videofilter.eq.gammaRed", 2},
    {1097, "videofilter.eq.gammaRed", 2},
    {1098, "videofilter.eq.gammaGreen", 2},
    {1099, "videofilter.eq.gammaGreen", 2},
    {1100, "videofilter.eq.gammaBlue", 2},
    {1101, "videofilter.eq.gammaBlue", 2},
    {},
};

// The player's screenshot notices ("*** screenshot 'shot0001.png' ***"), which
// are no answers of a command: the player's reader thread hands them over here.
struct ScreenshotNotices {
    std::mutex lock;
    // Goes up by one per notice. TakeScreenshot waits for it to grow, which works even if two
    // notices have the same text.
    uint64_t count = 0;
    // The whole output line, not just the file name; a newer notice replaces it.
    std::string last;
};

ScreenshotNotices& Notices() {
    static ScreenshotNotices notices;
    return notices;
}

uint64_t NoticeCount() {
    std::lock_guard<std::mutex> lock(Notices().lock);
    return Notices().count;
}

// Given to StartPreview as its event handler. Other event kinds and a zero value are passed over
// before the value is read as text.
int OnClipPlayerEvent(int32_t kind, intptr_t value) {
    if (kind != static_cast<int32_t>(SlavePlayerEvent::Output) || !value) return 0;
    const std::string_view line = HostText(value);
    if (line.find("screenshot '") != std::string_view::npos) {
        std::lock_guard<std::mutex> lock(Notices().lock);
        // Copies the characters, so the text outlives the view on the player's line. Text and
        // count change under one lock, so whoever sees the new count also finds the new text.
        Notices().last = line;
        ++Notices().count;
    }
    return 0;  // the line is shown like any other
}

// The file name between " '" and the next "'"; "" when there is none.
std::string QuotedFileName(const std::string& answer) {
    // For "*** screenshot 'shot0001.png' ***" open is 14 and close is 28, so the name is the 12
    // characters from 16 on. Without a closing quote the rest of the line is taken.
    const size_t open = answer.find(" '");
    if (open == std::string::npos) return "";
    const size_t close = answer.find('\'', open + 2);
    return answer.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
}

}  // namespace

CClipper& TheClipper() {
    static CClipper clipper;
    return clipper;
}

int OpenClipperForTask(WindowHandle owner, Task* task) { return TheClipper().Open(owner, task); }

CClipper::CClipper() { templateId = DialogClipper; }

ControlBinding* CClipper::GetBindings() { return g_bindings; }

int CClipper::Open(WindowHandle parent, Task* task) {
    // A second call while the window is up brings it forward and keeps the task it already has;
    // the new one is neither held nor shown.
    if (hwnd) {
        hwnd->Raise();
        return 0;
    }
    if (!task) return -1;
    // Held while the window is open, so that a task removed meanwhile is never written once freed.
    HoldTask(task);
    task_ = task;
    // A negative duration counts as 0. OnInit reads both task_ and durationMs_, so they are set
    // before the dialog is created.
    durationMs_ = std::max(task->duration, 0);
    (void)parent;  // a top-level window of its own: wx dialogs cannot be re-owned by a handle
    if (!CreateDialog(&ProgramModule(), templateId, nullptr) || !hwnd) {
        // Balances the hold taken above, as a window that never opened will not reach EndWindow.
        ReleaseTask(task_);
        task_ = nullptr;
        return -1;
    }
    hwnd->Show();
    // Only a shown window has an X window for the player to draw into.
    RestartClipPlayback(task->begin);
    return 0;
}

WindowHandle CClipper::PanelInPlaceOf(int id) {
    // The template's placeholder becomes a panel that can hold windows of its own.
    WindowHandle placeholder = GetItem(id);
    if (!placeholder) return nullptr;
    // Place and parent are read first because the placeholder is gone after Destroy. The panel
    // takes over its id and belongs to the parent, so the returned pointer is not to be deleted
    // here.
    const wxRect place = placeholder->GetRect();
    WindowHandle parent = placeholder->GetParent();
    placeholder->Destroy();
    return new wxPanel(parent, id, place.GetPosition(), place.GetSize());
}

bool CClipper::OnInit() {
    pictureFrame_ = PanelInPlaceOf(PictureFrame);
    segmentStrip_ = PanelInPlaceOf(SegmentStrip);
    if (WindowHandle volume = GetItem(VolumeBar)) {
        const int level = GetVolume();
        SetTrackRange(volume, 0, 255);
        if (level < 0) volume->Disable();  // no mixer
        else SetTrackPosition(volume, level / 256);
    }
    static WindowClass segmentClass{.name = "VelquarionSegmentBar", .background = kSegmentColour};
    if (segmentStrip_) segmentBar_.CreateExOnHwnd(StyleChild | StyleVisible, 0, segmentStrip_, &segmentClass);
    // Formatted once here, as OnTimer appends it to the position at each tick.
    durationText_ = FormatClipTime(durationMs_);
    marks_ = InitialClipMarks(task_->begin, task_->end, GetPrefInt("overall.decoding.startTime"),
                              GetPrefInt("overall.decoding.duration"), durationMs_);
    if (auto* timeBar = dynamic_cast<wxSlider*>(GetItem(TimeBar))) {
        // The bar counts whole seconds: a clip of 95500 ms gets the range 0 to 95.
        SetTrackRange(timeBar, 0, durationMs_ / 1000);
        timeBar->SetPageSize(kTimeBarPage);
    }
    ShowClipMarks();
    SetItemText(PauseTextButton, GuiText("pause"));
    SetTimer(kPositionTimer, kPositionTimerMs);
    UpdateControls();
    return true;
}

void CClipper::RestartClipPlayback(int32_t startMs) {
    // The player goes before its window (it dies of BadWindow otherwise).
    StopPlayerPreview();
    if (playerWindow_.hwnd) SendWindowMessage(playerWindow_.hwnd, MsgClose, 0, 0);
    if (!pictureFrame_ || !playerWindow_.Create(pictureFrame_, StyleVisible)) return;
    playerWindow_.FillParent();
    // The loop box is read just here, so ticking it takes effect at the next restart. Each option
    // starts with a space so that the pieces can be joined.
    std::string options = IsChecked(LoopCheck) ? " -loop 0" : "";
    options += kPictureFilters;
    // The whole source plays, so that its positions are those of the time bar; the task keeps its range.
    const uint32_t flags = kColorKey | PreviewWholeSource | PreviewInShotFolder;
    // If the player does not start, its window is closed again and the dialog stays open without a
    // picture.
    if (StartPreview(task_, playerWindow_.hwnd, flags, options.c_str(), OnClipPlayerEvent) < 0) {
        SendWindowMessage(playerWindow_.hwnd, MsgClose, 0, 0);
        return;
    }
    // Type 2 seeks to an absolute position in seconds: 12500 ms becomes 12.5. A start of 0 needs
    // no seek.
    if (startMs > 0) SeekPreview(static_cast<float>(startMs) / 1000.0f, 2);
}

void CClipper::ShowClipMarks() {
    SegmentPlace place;
    if (segmentStrip_ && PlaceClipSegment(marks_, durationMs_, segmentStrip_->GetClientSize().x, place))
        segmentBar_.MoveTo(place.x, 0, place.width, kSegmentHeight);
    SetItemText(InTimeEdit, FormatClipTime(marks_.inMs).c_str());
    SetItemText(OutTimeEdit, FormatClipTime(marks_.outMs).c_str());
    // The boxes follow from the marks: 0 means the point is off, which unticks the box and greys
    // its edit.
    SetCheck(InTimeCheck, marks_.inMs != 0);
    SetCheck(OutTimeCheck, marks_.outMs != 0);
    EnableItem(InTimeEdit, marks_.inMs != 0);
    EnableItem(OutTimeEdit, marks_.outMs != 0);
}

// A negative status means there is no position; it becomes 0, so that marking or restarting works
// from the beginning.
int32_t CClipper::PlayingPosition() const { return std::max(GetPreviewStatus(0), 0); }

bool CClipper::OnTimer(uintptr_t id) {
    if (id != kPositionTimer) return false;
    const int32_t position = GetPreviewStatus(0);
    // Without a position the bar and the text keep what they last showed; the tick still counts as
    // handled.
    if (position < 0) return true;
    SetTrackPosition(GetItem(TimeBar), position / 1000);
    SetItemText(TimeText, (FormatClipTime(position) + " / " + durationText_).c_str());
    return true;
}

bool CClipper::OnScrolled(int id, int) {
    const int position = GetTrackPosition(GetItem(id));
    switch (id) {
        case VolumeBar: SetVolume(position * 256); return true;
        // The bar already counts seconds, so its position goes to the player undivided.
        case TimeBar: SeekPreview(static_cast<float>(position), 2); return true;
        default: break;
    }
    const std::string command = PictureSliderCommand(id, position);
    // An empty command means that this slider has no live counterpart in the player, and the event
    // is left to the caller.
    if (command.empty()) return false;
    SendPreviewCommand(command.c_str(), nullptr);
    return true;
}

bool CClipper::OnCommand(int id) {
    switch (id) {
        case IdOk:
            // A task that started meanwhile is left alone: its job reads these fields without a lock.
            if (task_ && !task_->job) {
                task_->begin = marks_.inMs;
                task_->end = ClipEndForTask(marks_.outMs, durationMs_);
            }
            RequestGuiRefresh(2, 0);
            SendWindowMessage(hwnd, MsgClose, 0, 0);
            return true;
        case IdCancel: SendWindowMessage(hwnd, MsgClose, 0, 0); return true;
        case RevertButton:
            // Reverts by key, so a key shared by two controls is simply reverted twice. The
            // controls are refreshed before the player restarts.
            for (const ControlBinding* row = g_bindings; row->id; ++row) RevertPref(row->key);
            UpdateControls();
            RestartClipPlayback(PlayingPosition());
            return true;
        // The position is an argument and so is read before the restart stops the player; playback
        // resumes where it was.
        case ApplyButton: RestartClipPlayback(PlayingPosition()); return true;
        case MarkInButton:
            MarkClipIn(marks_, PlayingPosition(), durationMs_);
            ShowClipMarks();
            return true;
        case MarkOutButton:
            MarkClipOut(marks_, PlayingPosition());
            ShowClipMarks();
            return true;
        case PlayButton: RestartClipPlayback(marks_.inMs); return true;
        case StopButton:
            StopPlayerPreview();
            SetTrackPosition(GetItem(TimeBar), 0);
            return true;
        case PauseButton: TogglePreviewPause(); return true;
        case BackButton: SeekPreview(-10, 0); return true;
        case ForwardButton: SeekPreview(10, 0); return true;
        case ScreenshotButton: TakeScreenshot(); return true;
        case InTimeCheck:
        case OutTimeCheck: {
            const bool in = id == InTimeCheck;
            // Ticking just opens the edit and leaves the mark alone. Unticking sets the mark to 0
            // and redraws the segment.
            if (IsChecked(id)) {
                EnableItem(in ? InTimeEdit : OutTimeEdit, true);
            } else {
                (in ? marks_.inMs : marks_.outMs) = 0;
                ShowClipMarks();
            }
            return true;
        }
        default: return false;
    }
}

void CClipper::TakeScreenshot() {
    // Read before the command goes out, since the notice may arrive on the other thread before the
    // wait begins.
    const uint64_t before = NoticeCount();
    if (SendPreviewCommand("screenshot 0", nullptr) != 0) return;
    if (!WaitPumping([before] { return NoticeCount() > before; }, kScreenshotWaitMs)) return;
    // Silences the message below; the picture has been taken by then.
    if (GetPrefInt("overall.ui.quietScreenshot")) return;
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(Notices().lock);
        answer = Notices().last;
    }
    const std::string name = QuotedFileName(answer);
    if (name.empty()) return;
    // A player that could not be given the folder ran in the program's own.
    std::string folder = PreviewShotFolder();
    std::error_code error;
    if (folder.empty()) folder = std::filesystem::current_path(error).string();
    const std::string text = std::string(GuiText("screenshot_msg")) + folder + "/" + name;
    CDlgPrompt prompt;
    prompt.kind = PromptMessage;
    prompt.text = text.c_str();
    prompt.Show();
}

bool CClipper::OnClose() {
    EndWindow();
    return true;
}

void CClipper::EndWindow() {
    // Makes a second call harmless: without a window there is nothing left to undo.
    if (!hwnd) return;
    hwnd->Hide();
    KillTimer(kPositionTimer);
    // The player goes before its picture window.
    StopPlayerPreview();
    // Both child windows go while the panels that hold them still exist.
    playerWindow_.Destroy();
    segmentBar_.Destroy();
    // The framework ends the dialog and its panels after this.
    pictureFrame_ = segmentStrip_ = nullptr;
    // Comes after the player has stopped, because the player was started with this task.
    if (task_) ReleaseTask(task_);
    task_ = nullptr;
}
