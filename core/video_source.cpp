/*
 * Chooses the video input path from the preferences and the task, returning it escaped for use
 * between double quotes.
 */
#include "core/video_source.h"

#include "core/join_paths.h"
#include "core/pref_access.h"
#include "core/task.h"
#include "platform/command_line.h"

std::string CVideoSource::GetVideoSourcePath(Task* task, const char* separator) {
    if (!task) return std::string();
    int k = GetPrefInt("overall.decoding.vid");
    // A negative or too large index, or a missing or empty extracted name, falls through to the
    // task's own paths.
    if (k >= 0 && static_cast<size_t>(k) < task->videoStreams.size() && task->videoStreams[k].extractedFile.get() &&
        *task->videoStreams[k].extractedFile.get())
        return EscapeInsideQuotes(task->videoStreams[k].extractedFile.get());
    if (GetPrefInt("overall.stack.mode") != 0) return EscapeInsideQuotes(task->source.str());
    return JoinTaskPaths(task, separator);
}
