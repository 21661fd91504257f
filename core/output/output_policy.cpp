#include "core/output/output_policy.h"

#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_moves.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/host/one_arg_format.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kQuestionLength = 256;
constexpr int kOverwriteRetryMs = 1000;
// Backups of one output ("_old" to "_old999"); past that the task is not written.
constexpr int kMaxBackups = 999;
constexpr const char* kTempProbeName = "kzstream.tmp";
constexpr const char* kLastTempFolder = "/tmp/";

int AskOverwrite(const std::string& file, bool lastTask) {
    std::string question = FormatOneArg(CoreStrings().GetString("OVERWRITE_CONFIRM"), file.c_str(), kQuestionLength);
    int32_t answer = SendHostEvent(HostEvent::AskYesNoCancel, HostArg(question.c_str()));
    int policy = answer == kAnswerYes ? OutputDeleted : answer == kAnswerNo ? OutputMovedAside : OutputNotWritten;
    if (!lastTask && SendHostEvent(HostEvent::AskYesNo, HostArg(CoreStrings().GetString("OVERWRITE_KEEP"))) != 0)
        TheEngineState().overwriteAnswer = policy;
    return policy;
}

// The name with the postfix before its last '.' (after it when it has none);
// a number after the postfix from the second backup on ("_old2").
std::string RenamedAside(const std::string& file, int number) {
    std::string postfix = GetPrefString("overall.task.renPostfix");
    if (number > 1) postfix += FormatInt(number);
    const size_t dot = ExtensionStart(file);
    return file.substr(0, dot) + postfix + file.substr(dot);
}

void ShowError(const char* key, const std::string& argument) {
    std::string text = FormatOneArg(CoreStrings().GetString(key), argument.c_str(), kQuestionLength);
    SendHostEvent(HostEvent::ErrorMessage, HostArg(text.c_str()));
}

// The folder part of an output name by its separator, or "" when it has none.
std::string OutputFolder(const std::string& file) {
    size_t at = file.rfind(PathSeparator(file));
    return at == std::string::npos || at == 0 ? std::string() : file.substr(0, at);
}

bool TempFolderTakesFiles(const std::string& folder) {
    if (folder.empty()) return false;
    const std::string probe = folder + kTempProbeName;
    if (CreateNewFile(probe)) {
        RemoveRegularFile(probe, 0);
        return true;
    }
    // A file of that name is there already (not ours): writable is enough, and it stays.
    int fd = ::open(probe.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

std::string ToolOutputPath(const std::string& path) { return path == "NUL" ? std::string("/dev/null") : path; }

std::string GetOutputFileName(Task* task, bool final) {
    if (!task) return std::string();
    TranscodeJob* job = task->job;
    const TaskState state = GetTaskState(task);
    if (!final && job && (state == TaskState::Encoding || state == TaskState::Paused)) return job->outputFile;
    if (task->destFile.get() && *task->destFile.get()) return task->destFile.get();
    if (!job) return std::string();
    const int32_t phase = job->phase;
    job->phase = JobNaming;
    std::string name = GetVariable(task, job, job->videoEnabled ? "DestFile" : "DestFileAudio");
    job->phase = phase;
    return name;
}

int HandleExistingOutput(const std::string& file, bool lastTask) {
    if (file.empty()) return OutputNotWritten;
    int policy = GetPrefInt("overall.task.overwrite");
    if (!FileExist(file.c_str())) return OutputAbsent;
    if (GetPrefInt("overall.automation.autoTask")) policy = OutputDeleted;
    else if (policy == 3) return OutputNotWritten;
    else if (policy == 0) {
        const int remembered = TheEngineState().overwriteAnswer;
        policy = remembered ? remembered : AskOverwrite(file, lastTask);
    }

    if (policy == OutputDeleted) {
        if (RemoveRegularFile(file, kOverwriteRetryMs) != 0) {
            ShowError("ERROR_DELETE", file);
            return OutputNotWritten;
        }
        return OutputDeleted;
    }
    if (policy == OutputMovedAside) {
        // The old file is kept: only a move that really took it away, and
        // replaced no earlier backup, lets the new output be written. Earlier
        // backups stay too: the next free number takes the old file.
        int moved = -1;
        for (int number = 1; number <= kMaxBackups && moved != 0; ++number) {
            moved = MoveFileNoReplace(file, RenamedAside(file, number));
            if (moved != 0 && errno != EEXIST) break;
        }
        if (moved != 0 || FileExist(file.c_str())) {
            ShowError("ERROR_DELETE", file);
            return OutputNotWritten;
        }
        return OutputMovedAside;
    }
    return policy;
}

int CheckOutputWritable(Task* task, const std::string& file, bool lastTask) {
    if (IsNullOutput(file) || IsNetworkPath(file.c_str())) return 0;
    Logger log("");
    // However the name is spelt, the overwrite policy must never get to remove one of the task's inputs.
    if (task && (IsSameFile(file, task->source.str()) || IsSameFile(file, task->audioFile.str()) ||
                 IsSameFile(file, task->subtitle.str()))) {
        log.LogMessage("output_not_writable", 1);
        SetTaskState(task, TaskState::Error);
        return -1;
    }
    const int outcome = HandleExistingOutput(file, lastTask);
    if (outcome == OutputNotWritten) {
        SetTaskState(task, TaskState::Skipping);
        return -1;
    }
    const std::string folder = OutputFolder(file);
    if (outcome == OutputAbsent && !file.starts_with("\\\\") && !folder.empty() &&
        GetPrefInt("overall.automation.autoCreateDir") && MakeDir(folder.c_str()) != 0) {
        log.LogMessageFormat("ERROR_MAKE_DIR", folder.c_str(), 1);
        SetTaskState(task, TaskState::Error);
        return -1;
    }
    // Made exclusively, so a file still there (an unknown policy) is never truncated.
    if (CreateNewFile(file)) {
        RemoveRegularFile(file, 0);
        return 0;
    }
    if (errno == EEXIST) {
        SetTaskState(task, TaskState::Skipping);
        return -1;
    }
    log.LogMessage("output_not_writable", 1);
    SetTaskState(task, TaskState::Error);
    return -1;
}

int PlaceFinishedOutput(Task* task, const std::string& written, const std::string& file, bool lastTask) {
    if (FileExist(file.c_str()) && HandleExistingOutput(file, lastTask) == OutputNotWritten) {
        SetTaskState(task, TaskState::Skipping);
        return -1;
    }
    if (MoveFileNoReplace(written, file) == 0) return 0;
    Logger log("");
    log.LogMessage("output_not_writable", 1);
    SetTaskState(task, TaskState::Error);
    return -1;
}

bool CheckTempDir() {
    // A folder the user chose that cannot be used fails the task: moving the
    // work elsewhere behind the user's back would lose the setting.
    if (*GetPrefString("overall.task.tempdir")) return TempFolderTakesFiles(GetPrefString("overall.task.tempdir"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TempFolderTakesFiles(GetPrefString("overall.task.tempdir"))) return true;
        if (attempt == 0) SetPrefString("overall.task.tempdir", GetAppPath().c_str());
        if (attempt == 1) SetPrefString("overall.task.tempdir", kLastTempFolder);
    }
    return false;
}
