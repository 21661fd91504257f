// The worker threads of a running job. The decode threads pull raw frames
// and PCM from the sources into the job's rings, the encode threads push
// them on to the encoders, and the heartbeat thread pumps the video
// encoder's console and stamps the frame ring, so the job run can tell a
// stalled encoder. Each takes the job as its only argument and ends by
// itself: at the end of its stream, when the task leaves the running states,
// on a ring that stays blocked, or when an encoder stops taking data (which
// gives the task its encoder error). None of them can be killed, so every
// wait here is bounded: a write to a child waits at most the task's
// time-out, and a read blocked on a child is broken by killing that child.
#pragma once

#include <cstdint>

struct TranscodeJob;

// The record handed with the PreviewFrame event; frame is valid only during the event.
struct PreviewFrameInfo {
    int32_t frameNumber;  // frames this thread handed on so far, from 0
    int32_t colorSpace;
    int32_t width;
    int32_t height;
    int32_t frameBytes;
    const uint8_t* frame;
};

// 0 when the thread ran, -1 when it could not start its work.
int VideoDecodeThread(TranscodeJob* job);
int VideoEncodeThread(TranscodeJob* job);
int AudioDecodeThread(TranscodeJob* job);
int AudioEncodeThread(TranscodeJob* job);
void HeartbeatThread(TranscodeJob* job);
