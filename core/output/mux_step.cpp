/*
 * Joins a job's separate streams into its output container. AddMuxStream fills the job's list
 * beforehand, MuxTask has the job's own multiplexer build the output, and RemuxTask can then pass
 * that output through a second one chosen by a setting. Each step returns 0 or -1, and a failed
 * tool run is also logged and marked on the task by FailMux.
 */
#include "core/output/mux_step.h"

#include "core/host/core_strings.h"
#include "core/files/file_moves.h"
#include "core/files/file_types.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/muxer.h"
#include "core/job/muxer_table.h"
#include "core/host/one_arg_format.h"
#include "core/output/output_policy.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"

namespace {

constexpr size_t kConsoleLineLength = 256;

void ShowMuxerMissing() {
    SendHostEvent(HostEvent::ErrorMessage, HostArg(CoreStrings().GetString("ERROR_MUXER")));
}

void FailMux(Task* task) {
    Logger log("");
    log.LogMessage("ERROR_MUX", 1);
    SetTaskError(TaskError::Multiplexing, task);
}

// The output would be one of the files it is made from.
bool OutputIsAnInput(Task& task, const TranscodeJob& job, const std::string& output) {
    if (IsSameFile(output, task.source.str()) || IsSameFile(output, task.audioFile.str())) return true;
    for (const MuxStreamEntry& entry : job.muxStreams)
        if (!entry.path.empty() && (entry.path == output || IsSameFile(entry.path, output))) return true;
    return false;
}

}  // namespace

int AddMuxStream(Task* task, int32_t type, const std::string& path, int32_t value) {
    if (path.empty() || !task || !task->job) return -1;
    for (MuxStreamEntry& entry : task->job->muxStreams) {
        // An empty path marks a free entry, so the stream takes the first one.
        if (!entry.path.empty()) continue;
        entry.path = path;
        // The message shows the type as passed in, so it says 0 when the category is looked up
        // only afterwards.
        std::string line = FormatArgs("%s to be muxed into container as type %d.\n",
                                      {path.c_str(), static_cast<long long>(type)}, kConsoleLineLength);
        SendHostEvent(HostEvent::ConsoleText, HostArg(line.c_str()));
        if (type == 0) {
            const uint32_t category = GetFileType(path.c_str()).category;
            // An unknown category leaves the type at 0, and the stream is still added.
            if (category) type = static_cast<int32_t>(category);
        }
        entry.type = type;
        entry.value = value;
        return 0;
    }
    return -1;
}

int MuxTask(Task* task, const std::string& outputFile) {
    TranscodeJob* job = task ? task->job : nullptr;
    if (!job || !job->muxer) return -1;
    CMuxer* muxer = job->muxer;
    const std::string output = ToolOutputPath(outputFile);
    // This has to come before the removal below, which would otherwise delete one of the streams
    // about to be joined.
    if (OutputIsAnInput(*task, *job, output)) {
        FailMux(task);
        return -1;
    }
    // Made anew; only a regular file is ever removed (never a device such as /dev/null).
    if (!IsNullOutput(output) && RemoveRegularFile(output, 0) != 0) {
        FailMux(task);
        return -1;
    }
    // The text is for display and as a check that a command can be built; Run gets the job and
    // output, not this string. An empty command returns -1 without marking the task.
    const std::string command = muxer->BuildCommand(job, output);
    if (command.empty()) return -1;
    if (!muxer->IsInstalled()) {
        ShowMuxerMissing();
        return -1;
    }
    // Sent before the run, so the host has the command line even if the tool fails.
    SendHostEvent(HostEvent::CommandLine, HostArg(command.c_str()));
    // A tool that reports success without writing the output has failed too.
    if (muxer->Run(job, output) && (IsNullOutput(output) || FileExist(output.c_str()))) return 0;
    FailMux(task);
    return -1;
}

int RemuxTask(Task* task, const std::string& outputFile) {
    TranscodeJob* job = task ? task->job : nullptr;
    if (!job) return -1;
    const int number = GetPrefInt("overall.container.remuxer");
    // A number outside the table gives no remultiplexer, and the step ends with -1 and no message.
    CMuxer* remuxer = number >= 0 && number < kMuxerCount ? GetMuxer(number) : nullptr;
    if (!remuxer) return -1;
    if (!remuxer->IsInstalled()) {
        ShowMuxerMissing();
        return -1;
    }
    // Success rests on PostProcess alone; unlike MuxTask, this step neither removes the output
    // first nor looks for it afterwards.
    if (remuxer->PostProcess(ToolOutputPath(outputFile), job->muxStreams)) return 0;
    FailMux(task);
    return -1;
}
