/*
 * Supplies the neutral defaults of the multiplexer base and runs a tool as a child process. Run
 * passes the command from the virtual BuildCommand to RunMuxCommand, which polls the child until
 * it exits, its task is stopped or the time limit passes. IsInstalled checks the path from GetPath
 * in the same overridable way.
 */
#include "core/job/muxer.h"

#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kStopPollMs = 200;

bool Stopped(Task* task) { return task && GetTaskState(task) >= TaskState::Stopping; }

}  // namespace

bool CMuxer::IsReady(int) { return true; }
void CMuxer::Finish(int) {}
int CMuxer::WriteVideo(const void*, int) { return -1; }
int CMuxer::WriteAudio(const void*, int) { return -1; }
bool CMuxer::IsAudioEncoder() { return false; }
bool CMuxer::Prepare(TranscodeJob*) { return true; }
int CMuxer::GetBitrate(Task*) { return 0; }
int CMuxer::Reserved9() { return 0; }

std::string CMuxer::BuildCommand(TranscodeJob*, const std::string&) { return std::string(); }
std::string CMuxer::GetPath() { return std::string(); }

bool CMuxer::Run(TranscodeJob* job, const std::string& output) {
    std::string command = BuildCommand(job, output);
    // An empty command counts as failure and starts nothing. Without a job only the time limit can
    // cut the tool short.
    return !command.empty() && RunMuxCommand(command, job ? job->task : nullptr) == 0;
}

bool CMuxer::PostProcess(const std::string&, const MuxStreamEntry*) { return true; }
int CMuxer::GetEncoderContainer(TranscodeJob*) { return 0; }
int CMuxer::ExtractTrack(const std::string&, const std::string&, int) { return 0; }
bool CMuxer::IsInstalled() { return ToolExists(GetPath()); }
const char* CMuxer::GetJobFormats(TranscodeJob*) { return GetFormats(); }

bool CMuxer::IsFormatSupportedForJob(TranscodeJob* job, const char* formatName) {
    return FormatListHas(GetJobFormats(job), formatName);
}

std::string CMuxer::Record(std::string command) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    commandText = command;
    // Returns the caller's own copy, because another job may replace commandText once the lock is
    // released.
    return command;
}

int RunMuxCommand(const std::string& commandLine, Task* task, const char* folder) {
    CChildProcess child(NoStdHandles);
    if (!child.Run(commandLine.c_str(), folder)) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMuxTimeoutMs);
    // A result of 0 is taken as still running, so a stop or the deadline is noticed at the next
    // poll.
    while (child.Wait(kStopPollMs) == 0) {
        if (Stopped(task) || std::chrono::steady_clock::now() >= deadline) {
            child.Kill();
            // A bounded wait gives the killed tool a moment to end before child is destroyed.
            child.Wait(kStopPollMs);
            return -1;
        }
    }
    int code = -1;
    child.GetExitCode(&code);
    return code;
}

bool ToolExists(const std::string& path) {
    if (path.empty()) return false;
    if (path.find('/') != std::string::npos) return FileExist(path.c_str()) != 0;
    const char* search = std::getenv("PATH");
    std::string_view rest = search ? search : "";
    while (true) {
        size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        // An empty entry means the current folder: "/usr/bin::/opt" tries /usr/bin, then ".", then
        // /opt. An unset PATH acts as one empty entry.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + path;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}
