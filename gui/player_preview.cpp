/*
 * Runs previews, plain playback and crop detection through the one player object that ThePlayer
 * returns. StartPreview, PlayFile and StartCropDetect each build an option text and pass it to
 * RunSlavePlayer, which makes OnPlayerEvent the receiver of the player's events. That function
 * offers an event to the current hook first, and only an event the hook declines goes to the
 * console or closes the preview window. The window, hook and crop result sit in one locked record,
 * and the lock is released before a hook is called.
 */
#include "gui/player_preview.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/run/option_services.h"
#include "core/tasks/task.h"
#include "gui/command_services.h"
#include "gui/data_path.h"
#include "gui/external_player.h"
#include "gui/gui_calls.h"
#include "gui/slave_player.h"
#include "gui/window_route.h"
#include "gui/window_xid.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <climits>
#include <filesystem>
#include <mutex>

namespace {

constexpr int kSeekSettleMs = 500;
// Lies outside the int32 range, so it can't be mistaken for a number read from the text.
constexpr long long kNoNumber = LLONG_MIN;

// What the preview keeps between the calls; the player's threads read it while
// the callers change it, so it lives under one lock for the whole program.
struct PreviewState {
    std::mutex lock;
    WindowHandle window = nullptr;
    PreviewHook hook = nullptr;
    DetectedCrop crop;
};

PreviewState& Preview() {
    // A local static is built on first use, and C++ makes that safe when several threads arrive
    // together.
    static PreviewState state;
    return state;
}

bool IsDescendant(wxWindow* parent, wxWindow* window) {
    for (wxWindow* child : parent->GetChildren())
        if (child == window || IsDescendant(child, window)) return true;
    return false;
}

// Whether the window still exists, found without touching it.
bool IsLiveWindow(WindowHandle window) {
    for (wxWindow* top : wxTopLevelWindows)
        if (top == window || IsDescendant(top, window)) return true;
    return false;
}

void HideLater(WindowHandle window) {
    PostToGui([window] {
        // The test runs inside the posted call, not before posting, since the window can be
        // destroyed while the call waits its turn.
        if (IsLiveWindow(window)) window->Hide();
    });
}

// " -wid" and the window's X id, asked on the GUI thread; nothing (the player
// opens a window of its own) for a window that has none yet.
std::string WindowOption(WindowHandle window) {
    uint64_t xid = 0;
    if (IsGuiThread()) xid = GetWindowXid(window);
    else SendToGui([&] { xid = GetWindowXid(window); });
    if (xid == 0) {
        Logger().Log("Preview: the window has no X window yet; the player opens its own");
        return "";
    }
    return " -wid " + FormatInt(static_cast<long long>(xid));
}

// " -vo NAME"; x11 fits the picture to the window only when allowed to scale.
std::string VideoOutputOption() {
    const std::string name = GetPreviewVideoOutput();
    // The default choice "xv,x11," contains x11 too, so it also gets -zoom.
    return " -vo " + name + (name.find("x11") != std::string::npos ? " -zoom" : "");
}

const AudioStreamInfo* AudioStreamAt(const Task& task, int index) {
    // An index that names no stream, negative ones included, gives null, so a preference that
    // doesn't fit the task can't read past the list.
    return index >= 0 && static_cast<size_t>(index) < task.audioStreams.size() ? &task.audioStreams[index] : nullptr;
}

const VideoStreamInfo* FirstVideoStream(const Task& task) {
    return task.videoStreams.empty() ? nullptr : &task.videoStreams.front();
}

// The file a preview plays and the options that go with it; false (after
// telling the user why) when there is nothing to play.
bool ChoosePreviewFile(Task& task, uint32_t flags, std::string& file, std::string& options) {
    // The finished output plays as it is: no filter or input options are added on this path.
    if (flags & PreviewOutputFile) {
        file = task.destFile.str();
        if (!FileExist(file.c_str())) {
            PopupLocalizedMessage("PREVIEW_TIP2", nullptr);
            return false;
        }
        return true;
    }
    if (GetPrefInt("overall.video.autoSource") == 1 && GetPrefInt("overall.video.source") == VideoSourceAvisynth) {
        SendHostEvent(HostEvent::ErrorMessage, HostArg(CoreStrings().GetString("PREVIEW_NO_AVISYNTH")));
        return false;
    }
    file = task.source.str();
    const OutputPicture output = TaskOutputPicture(&task);
    // PreviewNoFilters drops both the audio and the video filters; the input options below are
    // added either way.
    if (!(flags & PreviewNoFilters)) {
        for (const AudioStreamInfo& audio : task.audioStreams) options += BuildAudioFilterOptions(task, &audio, false);
        options += BuildVideoFilterOptions(task, output, nullptr, false, -1);
    }
    const AudioStreamInfo* audio = AudioStreamAt(task, GetPrefInt("overall.decoding.aid"));
    if (flags & PreviewWholeSource) {
        // The options are read from a copy without the range (nor a running job's start): the task
        // itself is never changed, since a queue worker may read its begin and end at any time.
        Task whole = task;
        whole.begin = whole.end = 0;
        whole.job = nullptr;
        options += BuildInputOptions(whole, output, FirstVideoStream(task), audio, false);
    } else {
        options += BuildInputOptions(task, output, FirstVideoStream(task), audio, false);
    }
    return true;
}

// A local file named relative to the program's folder, named so that a player in another folder finds it.
std::string FromAnyFolder(const std::string& file) {
    // Absolute paths and anything with "://" pass unchanged. Other names are resolved against the
    // current folder of this process, and if that fails the name goes on as given.
    if (file.empty() || file.front() == '/' || file.find("://") != std::string::npos) return file;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.string();
}

bool ExternalPlayerChosen() { return GetPrefInt("overall.preview.extPlayer") != 0; }

// Reads up to four numbers separated by ':' into the rectangle's fields; a
// field without a number keeps its value.
void ReadCropNumbers(std::string_view text, DetectedCrop& crop) {
    // The order is width, height, x, y, as the crop filter writes them, not position first as in a
    // rectangle typed by the user.
    int32_t* fields[] = {&crop.width, &crop.height, &crop.x, &crop.y};
    for (int32_t* field : fields) {
        const long long value = ParseLeadingInt64(text, kNoNumber);
        // A missing number and one beyond int32 both leave the field as it was, so "704::8" sets
        // width and x but keeps the old height.
        if (value != kNoNumber && value >= INT32_MIN && value <= INT32_MAX) *field = static_cast<int32_t>(value);
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) return;
        text.remove_prefix(colon + 1);
    }
}

}  // namespace

std::string GetPreviewVideoOutput() {
    switch (GetPrefInt("overall.preview.vo")) {
        case 1: return "xv";
        case 2: return "x11";
        case 3:
        case 4: return "gl";
        case 5: return "sdl";
        case 6: return "null";
        default: return "xv,x11,";
    }
}

std::string PreviewShotFolder() {
    const std::string folder = GetDataPath("screenshots");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error from creating the folder is passed over, because this test decides: a folder that
    // already existed counts, and an empty text means there is none.
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}

bool RunSlavePlayer(const std::string& file, const std::string& options, int32_t colorKey, int32_t defaultLengthMs,
                    const std::string& folder) {
    CSlavePlayer& player = ThePlayer();
    const char* executable = GetPrefString("videosrc.mplayer.path");
    // An empty path preference falls back to the bare name "mplayer".
    player.SetExecutable(executable && *executable ? executable : "mplayer");
    player.SetOptions(options + " -colorkey " + FormatInt(colorKey));
    player.SetWorkingFolder(folder);
    // Set at each start, since GetCropResult takes the hook away when it ends a detection.
    player.SetEventHook(OnPlayerEvent);
    // Only a player with a folder of its own needs the full name; a relative one would be looked
    // up in that folder instead.
    return player.Play(folder.empty() ? file : FromAnyFolder(file), defaultLengthMs);
}

// Gives -1 when nothing was started and otherwise 0, or 1 when the hook accepts the first state
// change. With an external player the result is whatever OpenInExternalPlayer returns.
int StartPreview(Task* task, WindowHandle window, uint32_t flags, const char* extraOptions, PreviewHook hook) {
    if (!task || ThePlayer().state() != SlavePlayerState::Idle) return -1;
    std::string options = window ? "" : " -gui";
    // Comes before the steps below that read the task's streams and duration.
    ScanTask(task, true);
    std::string file;
    if (!ChoosePreviewFile(*task, flags, file, options)) return -1;
    // An external player receives just the file: the options, the window and the hook play no
    // part.
    if (ExternalPlayerChosen()) return OpenInExternalPlayer(file);
    const std::string extra = extraOptions ? extraOptions : "";
    if (!extra.empty()) options += " " + extra;
    if (window) options += WindowOption(window);
    // A "-vo " among the caller's options takes the place of the output chosen in the preferences.
    if (extra.find("-vo ") == std::string::npos) options += VideoOutputOption();
    {
        std::lock_guard<std::mutex> lock(Preview().lock);
        // Window and hook are recorded before the player starts, because events may arrive from
        // its threads at once. With PreviewKeepWindow this window is not recorded, so the end of
        // playback won't close it.
        if (!(flags & PreviewKeepWindow)) Preview().window = window;
        Preview().hook = hook;
    }
    const std::string folder = flags & PreviewInShotFolder ? PreviewShotFolder() : std::string();
    // The flags word also carries the colour key, taken out here with PreviewColorKeyMask.
    if (!RunSlavePlayer(file, options, static_cast<int32_t>(flags & PreviewColorKeyMask), task->duration, folder)) {
        // No player ran, so no closing event will clear what this call installed.
        std::lock_guard<std::mutex> lock(Preview().lock);
        if (Preview().hook == hook) Preview().hook = nullptr;
        return -1;
    }
    // The hook is called here directly, after the lock is released, because a hook may take that
    // lock itself.
    return hook && hook(static_cast<int32_t>(SlavePlayerEvent::StateChanged), 1) ? 1 : 0;
}

// Plays a file without a task. No window or hook is recorded, so this call sets up neither a
// window to close at the end nor a hook to filter the output.
int PlayFile(const char* path, WindowHandle window) {
    if (!FileExist(path)) return -1;
    if (ExternalPlayerChosen()) return OpenInExternalPlayer(path);
    std::string options = window ? WindowOption(window) : " -gui";
    options += VideoOutputOption();
    return RunSlavePlayer(path, options, 0, 0) ? 0 : -1;
}

int StartCropDetect(Task* task, WindowHandle window, int32_t colorKey) {
    if (!task) return -1;
    // Built with a default OutputPicture and without the task's own filters, so that detection
    // looks at the source picture.
    std::string options = BuildInputOptions(*task, OutputPicture(), FirstVideoStream(*task), AudioStreamAt(*task, 0), false);
    options += " -loop 10 -nokeepaspect";
    if (window) options += WindowOption(window);
    // A limit of 24 gives "-vf cropdetect=24:2,scale".
    options += " -vf cropdetect=" + FormatInt(GetPrefInt("videofilter.crop.detectLimit")) + ":2,scale";
    options += VideoOutputOption();
    if (!RunSlavePlayer(task->source.str(), options, colorKey, task->duration)) return -1;
    std::lock_guard<std::mutex> lock(Preview().lock);
    Preview().window = window;
    Preview().hook = ParseCropDetectOutput;
    return 0;
}

int ParseCropDetectOutput(int32_t kind, intptr_t value) {
    // While the detection runs, the player's state changes leave the window and the hooks alone.
    if (kind == static_cast<int32_t>(SlavePlayerEvent::StateChanged)) return 1;
    const std::string_view text = value ? HostText(value) : "";
    // A line such as "[CROP] Crop area: X: 8..711  Y: 8..567  (-vf crop=704:560:8:8)." gives width
    // 704, height 560, x 8 and y 8. The closing ")." must be there, so a line cut short can't
    // supply half a number. Each later line overwrites the result, and the newest one stands.
    const size_t area = text.find("[CROP] Crop area:");
    if (area == std::string_view::npos || text.find(").", area) == std::string_view::npos) return 0;
    // The 18 steps over "[CROP] Crop area:" and the blank after it; the 9 further down is the
    // length of "-vf crop=".
    const size_t crop = text.find("-vf crop=", area + 18);
    if (crop == std::string_view::npos) return 0;
    std::lock_guard<std::mutex> lock(Preview().lock);
    ReadCropNumbers(text.substr(crop + 9), Preview().crop);
    // Answering 1 keeps the line off the console; lines without a crop result get 0 and are shown
    // there.
    return 1;
}

// With stop false this only reads the latest result and detection goes on; with a null rect it can
// stop without reading.
void GetCropResult(DetectedCrop* rect, bool stop) {
    if (rect) {
        std::lock_guard<std::mutex> lock(Preview().lock);
        *rect = Preview().crop;
    }
    if (!stop) return;
    // Called without the lock, which OnPlayerEvent takes for each event. The crop hook stays in
    // place until Stop returns, so it still swallows the state changes that would otherwise hide
    // or close the window.
    ThePlayer().Stop();
    ThePlayer().SetEventHook(nullptr);
    std::lock_guard<std::mutex> lock(Preview().lock);
    Preview().hook = nullptr;
    Preview().window = nullptr;
}

int OnPlayerEvent(int32_t kind, intptr_t value) {
    PreviewHook hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(Preview().lock);
        // The hook is copied under the lock and called outside it: ParseCropDetectOutput locks the
        // same mutex, which is not recursive, and would otherwise block forever.
        hook = Preview().hook;
    }
    if (hook && hook(kind, value)) return 1;
    if (kind == static_cast<int32_t>(SlavePlayerEvent::Output)) {
        const std::string line = std::string(HostText(value)) + "\n";
        SendHostEvent(HostEvent::ConsoleText, HostArg(line.c_str()));
        return 0;
    }
    // From here on value is read as the player's new state.
    if (value == static_cast<intptr_t>(SlavePlayerState::Idle)) {
        WindowHandle window = nullptr;
        {
            std::lock_guard<std::mutex> lock(Preview().lock);
            window = Preview().window;
            // Window and hook are taken out of the record before the close message is posted, so a
            // second Idle event finds nothing to close and the next preview starts with an empty
            // record.
            Preview().window = nullptr;
            Preview().hook = nullptr;
        }
        if (window) PostWindowMessage(window, MsgClose, 0, 0);
    } else if (value == static_cast<intptr_t>(SlavePlayerState::Stopping)) {
        std::lock_guard<std::mutex> lock(Preview().lock);
        // The window is only hidden here and stays in the record, so that the Idle event can still
        // close it.
        if (Preview().window) HideLater(Preview().window);
    }
    return 0;
}

int StopPlayerPreview() {
    const SlavePlayerState state = ThePlayer().state();
    // Refuses when the player is idle or already stopping, so a second stop request gives -1.
    if (state != SlavePlayerState::Playing && state != SlavePlayerState::Paused) return -1;
    return ThePlayer().Stop();
}

int TogglePreviewPause() { return ThePlayer().Pause(); }

int SeekPreview(float value, int type) {
    if (!ThePlayer().Seek(value, type)) return -1;
    // The condition is never true, so this waits the full 500 ms before the seek is reported as
    // done.
    WaitPumping([] { return false; }, kSeekSettleMs);
    return 0;
}

int SendPreviewCommand(const char* command, std::string* answer) {
    // A null command is refused before the player is asked.
    return command && ThePlayer().SendCommand(command, answer) ? 0 : -1;
}

int PercentPlayed(int32_t positionMs, int32_t lengthMs) {
    // The product needs 64 bits: 30000000 ms, a little over eight hours, times 100 is 3000000000,
    // past int32. 45000 of 60000 gives 75, and an unknown length of 0 gives 0 instead of a
    // division by zero.
    return lengthMs > 0 ? static_cast<int>(static_cast<int64_t>(positionMs) * 100 / lengthMs) : 0;
}

// The codes are plain numbers that callers pass through the services record, so renumbering them
// would change what those callers get. An unknown code gives -1.
int GetPreviewStatus(int what) {
    const CSlavePlayer& player = ThePlayer();
    switch (what) {
        case 0: return player.GetPosition();
        case 1: return static_cast<int>(player.state());
        case 2: return PercentPlayed(player.GetPosition(), player.lengthMs());
        case 3: return player.lengthMs();
        case 4: return player.hasAudio() ? 1 : 0;
        case 5: return player.hasVideo() ? 1 : 0;
        default: return -1;
    }
}

void InstallPlayerPreview() {
    // The record is shared with the other parts that install their operations: only these entries change.
    CommandServices services = Services();
    services.previewStatus = GetPreviewStatus;
    // This entry's signature has no hook, so previews started through it run with none and their
    // output lines go to the console.
    services.startPreview = [](Task* task, WindowHandle window, uint32_t flags, const char* options) {
        return StartPreview(task, window, flags, options, nullptr);
    };
    services.seekPreview = SeekPreview;
    // The entry has no place for an answer, so null is passed for it.
    services.sendPreviewCommand = [](const char* command) { return SendPreviewCommand(command, nullptr); };
    services.togglePreviewPause = [] { TogglePreviewPause(); };
    SetCommandServices(services);
    SetStopPreviewHook(StopPlayerPreview);
}
