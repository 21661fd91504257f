// The frame preview: while a task is transcoded, the frames the core hands
// the main window are shown in an SDL 1.2 picture of a preview thread of its
// own, in the mode "overall.preview.mode" gives: 1 inside the Preview tab's
// panel, 2 in a window of its own, 3 in a window with the thumbnail strip
// under the picture (gui/thumb_strip.h). 0 is off.
//
// The preview thread owns everything SDL does with the display (the video
// mode, flips, captions, events); the frames are drawn into the screen's
// memory on the thread that hands them on, under the surface lock, and the
// preview thread is asked to flip. StopFramePreview (gui/dlg_preview.h) ends
// it: the thread is told by an SDL user event and waited for at most 2 x 1 s.
#pragma once

#include "core/threads/job_threads.h"

#include <cstdint>

struct Task;

// The main window's ShowPreviewFrame, on the GUI thread: draws the frame
// (starting or restarting the preview as needed); no frame and no task stops it.
void ShowFrameInPreview(const PreviewFrameInfo* frame, Task* task);
// 0 started (or already running), -1 failed. GUI thread.
int StartFramePreview(const PreviewFrameInfo& frame);

// What a running preview shows, for the windows and tests that look at it.
struct FramePreviewView {
    bool threadRuns = false;  // a preview thread exists and has not ended
    uint64_t window = 0;      // the X window SDL draws into; 0 without a screen
    int width = 0, height = 0;  // the screen, strip row included
    int mode = 0;              // the mode it was started in; -1 after a stop
};
FramePreviewView CurrentFramePreview();

struct ThumbStrip;
// Runs use with the running preview's strip under the surface lock; false
// when no strip runs or the lock is not had within a second.
bool WithPreviewStrip(void (*use)(ThumbStrip& strip, void* context), void* context);
