// The program's whole interface to the slave-mode player (gui/slave_player.h):
// previews of a queued task's source or output, in a window or in the player's
// own, or handed to an external player; a single file played; the player's
// crop detection; and the stop, pause, seek, commands and figures of the
// running player. Callable from any thread; window work is done on the GUI
// thread (posted when the player's own threads ask for it).
#pragma once

#include "gui/window_messages.h"

#include <cstdint>
#include <string>

struct Task;

// The flags of StartPreview.
enum PreviewFlags : uint32_t {
    PreviewColorKeyMask = 0xFFFFFF,  // the player's colour key (RGB)
    PreviewNoFilters = 1u << 24,     // leave out the task's audio and video filters
    PreviewOutputFile = 1u << 25,    // play the task's output instead of its source
    PreviewWholeSource = 1u << 26,   // the source from its start to its end, whatever the task's begin and end
    PreviewKeepWindow = 1u << 27,    // the window stored before stays the preview window
    PreviewInShotFolder = 1u << 28,  // the player runs in PreviewShotFolder(), where its screenshots go
};

// The folder of the player's screenshots ("screenshots" in the user data
// folder), created when missing; "" when it cannot be made.
std::string PreviewShotFolder();

// Sees every player event first (kinds and values of SlavePlayerEvent); a
// nonzero answer means the event is handled.
using PreviewHook = int (*)(int32_t kind, intptr_t value);

// 0 started (or handed to the external player), 1 started and the hook
// answered the start (kind 1, value 1), -1 refused (a player is active) or failed.
int StartPreview(Task* task, WindowHandle window, uint32_t flags, const char* extraOptions, PreviewHook hook);
// 0 playing (or handed to the external player), -1 missing file or failure.
int PlayFile(const char* path, WindowHandle window);
// Runs the player's crop detection on the task's source in the window: 0 running, -1 failed.
int StartCropDetect(Task* task, WindowHandle window, int32_t colorKey);

struct DetectedCrop {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};
// The last rectangle the detection reported; with stop the detection ends.
void GetCropResult(DetectedCrop* rect, bool stop);

// 0 when a playing or paused player was stopped, -1 when none was. The core's
// StopPreview (core/run/option_services.h) reaches it once installed.
int StopPlayerPreview();
// 1 playing, 2 paused, -1 failed.
int TogglePreviewPause();
// 0 after a written seek (and a wait of 500 ms), -1 when it was not written.
int SeekPreview(float value, int type);
// 0 written, -1 not (refused commands included); answer as CSlavePlayer::SendCommand.
int SendPreviewCommand(const char* command, std::string* answer);
// 0 position (ms), 1 state, 2 percent played, 3 length (ms), 4 has audio,
// 5 has video; -1 for any other question.
int GetPreviewStatus(int what);
// Position times 100 divided by the length (integer division); 0 when the length is not positive.
int PercentPlayed(int32_t positionMs, int32_t lengthMs);
// The player's video output for "overall.preview.vo": 1 xv, 2 x11, 3 and 4
// gl, 5 sdl, 6 null, otherwise xv and then x11 ("xv,x11,").
std::string GetPreviewVideoOutput();

// The one way the player is started: the file with the options and the colour
// key, in the given folder (empty: the program's own).
bool RunSlavePlayer(const std::string& file, const std::string& options, int32_t colorKey, int32_t defaultLengthMs,
                    const std::string& folder = "");
// The player's event hook while these functions started it.
int OnPlayerEvent(int32_t kind, intptr_t value);
// The preview hook during crop detection.
int ParseCropDetectOutput(int32_t kind, intptr_t value);

// Installs the preview into the text commands and main window
// (SetCommandServices) and into the core (SetStopPreviewHook).
void InstallPlayerPreview();
