/*
 * Removes leftover files by name, after checks that keep devices, network paths and the task's own
 * inputs out of reach.
 */
#include "core/output/task_cleanup.h"

#include "core/files/file_moves.h"
#include "core/output/output_policy.h"
#include "core/tasks/task.h"
#include "core/job/variables.h"
#include "kzcommon/file_utils.h"

namespace {

constexpr int kRemoveRetryMs = 1000;

// Beside "$(PassLogFile)": x264 writes ".mbtree" and renames ".temp" files
// into place; FFmpeg takes the name as a prefix of "-0.log".
constexpr const char* kPassLogCompanions[] = {"", ".temp", ".mbtree", ".mbtree.temp", "-0.log", "-0.log.mbtree"};

}  // namespace

int RemoveUnfinishedOutput(Task* task, const std::string& outputFile) {
    if (outputFile.empty() || IsNullOutput(outputFile) || IsNetworkPath(outputFile.c_str())) return -1;
    if (task) {
        for (const OwnedText* input : {&task->source, &task->audioFile, &task->subtitle}) {
            // Equal text settles the plain case, and IsSameFile catches an input reached by a
            // different path.
            if (outputFile == input->str() || IsSameFile(outputFile, input->str())) return -1;
        }
    }
    return RemoveRegularFile(outputFile, kRemoveRetryMs);
}

void DeletePassLogFiles(Task* task, TranscodeJob* job) {
    const std::string name = GetVariable(task, job, "PassLogFile");
    // Without this check the bare suffixes, such as "-0.log", would be taken as file names in the
    // current folder.
    if (name.empty()) return;
    for (const char* companion : kPassLogCompanions) RemoveRegularFile(name + companion, 0);
}
