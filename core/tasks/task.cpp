/*
 * Names task states, derives pixel aspects and clears tags.
 */
#include "core/tasks/task.h"

const char* TaskStateName(TaskState state) {
    static const char* const kNames[] = {"Ready",     "Done",     "Skipped",  "Encoding",  "Paused",
                                         "Splitting", "Stopping", "Skipping", "Finishing", "Error"};
    int index = static_cast<int>(state);
    // The bound must match the number of names, which follow the enum's order.
    return index >= 0 && index < 10 ? kNames[index] : "";
}

void VideoStreamInfo::UpdatePixelAspect() {
    // For 720 x 576 at 16:9: 576 × 16 ÷ (720 × 9) ≈ 1.42.
    pixelAspect = width == 0 || darDen == 0 ? 1.0 : double(height) * darNum / (double(width) * darDen);
}

void Task::FreeTags() {
    title.reset();
    artist.reset();
    album.reset();
    comment.reset();
    genre.reset();
    year = 0;
    flags &= ~uint32_t(TaskHasTags);
}
