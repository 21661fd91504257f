/*
 * Starts decoder tools that write into inherited pipes, and supplies the text and waits their
 * sources need. StartSourceTool is the full path: it makes the pipes, lets the caller build the
 * command line around the write ends, and passes the line to StartDecoder, which launches the tool
 * and judges the start. The read ends live in the source, while the write ends are closed here
 * once the tool has been launched. The remaining helpers format command line parts, inspect join
 * groups and wait on a descriptor without consuming its data.
 */
#include "sources/tool_start.h"

#include "core/tools/child_process.h"
#include "core/job/frame_rate.h"
#include "core/host/host_event.h"
#include "core/tasks/join_paths.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/pipe.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>

bool StartDecoder(CChildProcess& process, StartWay way, const std::string& line, const std::vector<int*>& childEnds,
                  const std::vector<int>& outputs, int waitMs, std::string* why) {
    std::vector<int> inherit;
    for (const int* end : childEnds)
        if (*end >= 0) inherit.push_back(*end);
    const bool started = way == StartWay::Spawn ? process.Spawn(line.c_str(), nullptr, nullptr, inherit)
                                                : process.Run(line.c_str(), nullptr, inherit);
    // Closed whether or not the start worked. While this process kept a write end open, a reader
    // would never see the end of the pipe after the tool exits.
    for (int* end : childEnds) CloseFd(*end);
    if (!started) {
        if (why) *why = "its decoder could not be started";
        return false;
    }
    const int waited = process.WaitForOutput(waitMs, outputs);
    if (waited == 0 || waited == 2) return true;
    // Starts at -1 so that a call which leaves it untouched is not mistaken for a successful exit.
    int code = -1;
    if (!process.GetExitCode(&code) && code == 0) return true;
    if (why) *why = "its decoder ended at start with exit code " + FormatInt(code);
    return false;
}

bool MakeSourcePipes(CVideoSource& source, bool audio, int& videoWrite, int& audioWrite) {
    videoWrite = audioWrite = -1;
    int readFd = -1;
    if (!CreatePipePair(&readFd, &videoWrite)) return false;
    // Stored at once, so a failure of the second pair leaves this end to the source's Close;
    // readFd can then be reused.
    source.videoFd = readFd;
    if (!audio) return true;
    if (!CreatePipePair(&readFd, &audioWrite)) {
        CloseFd(videoWrite);
        return false;
    }
    source.audioFd = readFd;
    return true;
}

bool StartSourceTool(CVideoSource& source, uint32_t flags, bool audio, StartWay way, bool announce,
                     const std::function<std::string(int videoWrite, int audioWrite)>& buildLine) {
    source.videoFd = 0;
    source.audioFd = 0;
    source.CreateProcessObject(flags);
    int videoWrite = -1, audioWrite = -1;
    if (!MakeSourcePipes(source, audio, videoWrite, audioWrite)) {
        source.failReason = "its pipes could not be made";
        source.Close();
        return false;
    }
    // The pipes must exist first, because their descriptor numbers become part of the line.
    const std::string line = buildLine(videoWrite, audioWrite);
    // The event carries a pointer into the local string, which is gone once this function returns.
    if (announce) SendHostEvent(HostEvent::CommandLine, reinterpret_cast<intptr_t>(line.c_str()));
    const std::vector<int> outputs{source.videoFd, audio ? source.audioFd : -1};
    if (!StartDecoder(*source.process, way, line, {&videoWrite, &audioWrite}, outputs, kStartCheckMs,
                      &source.failReason)) {
        source.Close();
        return false;
    }
    return true;
}

std::string CommandSeconds(int32_t milliseconds) {
    return FormatGeneral(static_cast<float>(milliseconds) / 1000.0f);
}

std::string QuotedToolPath(const char* key) { return "\"" + EscapeInsideQuotes(GetPrefString(key)) + "\""; }

// Looks forward only: the last task of a group is not joined, since the task after it has another
// group or is absent.
bool TaskIsJoined(const Task* task) {
    if (!task || task->group == 0) return false;
    const Task* following = task->next;
    return following && following->group == task->group;
}

// The joined test comes first, so a null task never reaches JoinTaskPaths.
bool IsJoinList(const Task* task, const std::string& path, const char* separator) {
    return TaskIsJoined(task) && path == JoinTaskPaths(task, separator);
}

// Two joined tasks and kind 'v' give "[0:v:0][1:v:0]concat=n=2:v=1:a=0". The indexes are input
// positions, so the command line must list the inputs in queue order.
std::string FFmpegJoinFilter(const Task* task, char kind) {
    if (!TaskIsJoined(task)) return std::string();
    int count = 1;
    // Counts from this task onward and stops at the first other group, so it should be called with
    // the group's first task.
    for (const Task* next = GetNextTask(task); next && next->group == task->group; next = GetNextTask(next)) ++count;
    std::string filter;
    for (int i = 0; i < count; ++i) filter += "[" + FormatInt(i) + ":" + kind + ":0]";
    return filter + "concat=n=" + FormatInt(count) + (kind == 'v' ? ":v=1:a=0" : ":v=0:a=1");
}

OutputPicture TaskOutputPicture(const Task* task) {
    OutputPicture output;
    if (!task) return output;
    task->GetOutputSize(&output.width, &output.height);
    output.frameRate = GetFrameRateValue(task);
    output.frameRateText = GetFrameRateText(task);
    return output;
}

// The reader captures the descriptor number but does not own it; the descriptor must stay open as
// long as the reader is used.
ByteReader DescriptorReader(int fd) {
    return [fd](void* buffer, int bytes) -> int { return static_cast<int>(ReadFd(fd, buffer, static_cast<size_t>(bytes))); };
}

bool WaitReadable(int fd, int timeoutMs) {
    if (fd < 0) return false;
    // A fixed deadline keeps signals from extending the wait: with 500 ms, an interruption after
    // 200 leaves about 300 for the next poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        // Clamped at 0 because poll takes a negative timeout as an endless wait.
        const int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

bool WaitForFirstBytes(int fd, int timeoutMs) {
    if (!WaitReadable(fd, timeoutMs)) return false;
    int waiting = 0;
    // poll also reports a closed pipe as ready; the byte count tells real data from a bare end.
    return ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}
