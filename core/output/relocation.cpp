/*
 * Applies the relocation preferences to a task's files once its run is over. The task's state
 * chooses which pair of keys rules the source, and the source is dealt with before the output. A
 * failure is only logged, so it changes neither the task's state nor the handling of the other
 * file.
 */
#include "core/output/relocation.h"

#include "core/files/file_moves.h"
#include "core/host/logger.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kMoveRetryDelayMs = 2000;
constexpr int kDeleteRetryMs = 3000;

// Encoding and Finishing count as well, so the source is relocated even if the thread reads the
// state before it becomes Done.
bool FinishedWell(TaskState state) {
    return state == TaskState::Done || state == TaskState::Encoding || state == TaskState::Finishing;
}

void Relocate(Logger& log, const std::string& file, const char* modeKey, const char* folderKey) {
    const int mode = GetPrefInt(modeKey);
    const std::string folder = GetPrefString(folderKey);
    // Deleting needs no folder, so an empty one stops only a move or a copy.
    if (mode != RelocateDelete && (mode == RelocateNone || folder.empty())) return;
    if (!MoveCopyDeleteFile(file, folder, mode)) log.LogFormat("Unable to relocate %s", file.c_str());
}

}  // namespace

bool MoveCopyDeleteFile(const std::string& file, const std::string& folder, int mode) {
    if (mode == RelocateDelete) return RemoveRegularFile(file, kDeleteRetryMs) == 0 && !IsRegularFile(file);
    if (mode != RelocateMove && mode != RelocateCopy) return true;
    PathString target(file);
    target.ReplaceRoot(folder);
    if (mode == RelocateCopy) return CopyFileReplacing(file, target.text()) == 0;
    if (MoveFileNoReplace(file, target.text()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kMoveRetryDelayMs));
    return MoveFileNoReplace(file, target.text()) == 0;
}

void RelocationThread(Task* task) {
    if (!task) return;
    Logger log("Relocation");
    const TaskState state = GetTaskState(task);
    const std::string source = task->source.str();
    if (state == TaskState::Error)
        Relocate(log, source, "overall.automation.relocErrors", "overall.automation.relocErrorsPath");
    else if (FinishedWell(state))
        Relocate(log, source, "overall.automation.relocInputs", "overall.automation.relocInputsPath");
    const std::string output = task->destFile.str();
    // Unlike a source, an output is left alone without a folder, even when the mode is
    // RelocateDelete.
    if (!output.empty() && GetPrefInt("overall.automation.relocOutputs") != RelocateNone &&
        *GetPrefString("overall.automation.relocOutputsPath"))
        Relocate(log, output, "overall.automation.relocOutputs", "overall.automation.relocOutputsPath");
}

std::thread StartRelocationThread(Task* task) {
    // The hold must come before the thread starts, or the task could be released before the thread
    // takes it. The caller has to join or detach the returned thread.
    HoldTask(task);
    return std::thread([task] {
        RelocationThread(task);
        ReleaseTask(task);
    });
}
