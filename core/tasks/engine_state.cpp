/*
 * Holds the one engine state and puts it back to its starting values: the run settings are
 * cleared, the task table and the waiting queue items emptied, then the queue head gets its
 * fallback file type and default streams.
 */
#include "core/tasks/engine_state.h"

#include "core/files/file_types.h"
#include "core/tasks/queue_file.h"
#include "core/tasks/task_queue.h"

EngineState& TheEngineState() {
    // Constructed on the first call, which C++ makes safe between threads.
    static EngineState state;
    return state;
}

void InitEngineState(EngineState& state) {
    state.quiet = false;
    state.screenWidth = 0;
    state.screenHeight = 0;
    state.overwriteAnswer = 0;
    state.splitMode = 0;
    state.splitLength = 0;
    state.splitSegment = 0;
    state.commonSourceLength = 0;
    state.lastError.clear();
    state.currentRunTask = nullptr;
    ResetTaskTable(state);
    ForgetWaitingQueueItems();
    Task& head = state.queueHead;
    head.fileType = &FallbackFileType();
    AudioStreamInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    audio.sampleBits = 16;
    audio.codec = OwnedText("");
    head.audioStreams.push_back(std::move(audio));
    VideoStreamInfo video;
    video.format = OwnedText("");
    head.videoStreams.push_back(std::move(video));
}
