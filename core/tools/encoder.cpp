/*
 * Supplies the shared behaviour of tools that run as a child process, and default answers for
 * operations a tool does not have. CreateProcessObject comes first; until then the operations that
 * need the child report failure or do nothing. The process object and its CPU meter are made and
 * dropped together, so one meter's readings belong to one child. GetToolOutput stands apart: it
 * runs a child of its own and cuts a piece from what it prints.
 */
#include "core/tools/encoder.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tools/process_priority.h"
#include "platform/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

CEncoder::~CEncoder() = default;

bool CEncoder::IsReady(int) { return true; }
void CEncoder::Finish(int) {}
int CEncoder::WriteVideo(const void*, int) { return -1; }
int CEncoder::WriteAudio(const void*, int) { return -1; }
bool CEncoder::IsAudioEncoder() { return false; }
std::string CEncoder::GetVersionInfo(Task*) { return std::string(); }
bool CEncoder::Prepare(TranscodeJob*) { return true; }
int CEncoder::GetBitrate(Task*) { return 0; }
int CEncoder::Reserved9() { return 0; }

bool CEncoder::ResumeProcess(bool resume) { return process && process->SuspendResume(resume); }

// Blocks the calling thread for the whole pause, since the resume comes from here too.
void CEncoder::SuspendFor(int milliseconds) {
    if (milliseconds <= 0 || !process) return;
    process->SuspendResume(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    process->SuspendResume(true);
}

void CEncoder::CreateProcessObject(uint32_t processFlags) {
    process = std::make_unique<CChildProcess>(processFlags);
    // A new meter starts without a previous reading, so the CPU time of an earlier child is not
    // subtracted from that of the new one.
    cpuMeter = std::make_unique<CCpuUsage>();
}

void CEncoder::DestroyProcessObject() {
    if (!process) return;
    process->Close();
    process.reset();
    cpuMeter.reset();
}

bool CEncoder::SetPriority(uint32_t priorityClass) { return ApplyPriority(priorityClass, "overall.audio.encAffinity"); }

bool CEncoder::ApplyPriority(uint32_t priorityClass, const char* affinityKey) {
    // Only the affinity result is returned; a failed priority change does not show in it.
    if (priorityClass == 0) priorityClass = GetProcessPriorityClass();
    if (!process) return false;
    process->SetPriority(priorityClass);
    return process->SetAffinity(static_cast<uint32_t>(GetPrefInt(affinityKey)));
}

int CEncoder::ReadOutput(void* buffer, int size) { return process ? process->Read(buffer, size) : -1; }

int CEncoder::DupOutputFd() {
    const int fd = process ? process->GetStdoutFd() : -1;
    // The copy stays open when the process object closes its own descriptor, so the caller must
    // close it.
    return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

bool CEncoder::IsFormatSupported(const char* formatName) { return FormatListHas(GetFormats(), formatName); }

// With the list "H.264|264" and the name "264", the first hit follows a '.', so it is passed over;
// the second follows '|' and ends the list, so it counts.
bool CEncoder::FormatListHas(const char* list, const char* formatName) {
    if (!formatName || !*formatName || !list) return true;
    const size_t length = std::strlen(formatName);
    // An occurrence counts only as a whole item: "264" is not "H.264".
    for (const char* at = std::strstr(list, formatName); at; at = std::strstr(at + 1, formatName))
        if ((at == list || at[-1] == '|') && (at[length] == '|' || at[length] == '\0')) return true;
    return false;
}

const char* CEncoder::GetExtension() { return extension.c_str(); }

pid_t CEncoder::GetProcessId() {
    pid_t pid = process ? process->GetProcessId() : 0;
    return pid > 0 ? pid : 0;
}

float CEncoder::GetCpuUsage() {
    if (!cpuMeter) return -1.0f;
    int processors = GetEngineHost().processorCount;
    // 400 percent on 8 processors gives 50. A missing figure is divided too, so -1 becomes -0.125:
    // callers must test for a negative value, not for -1.
    return cpuMeter->GetProcessUsage(GetProcessId()) / static_cast<float>(processors > 0 ? processors : 1);
}

const char* CEncoder::GetFormats() { return nullptr; }

void CEncoder::CloseFd(int& fd) {
    if (fd > 0) ::close(fd);
    fd = 0;
}

std::string GetToolOutput(const char* toolPath, const char* arguments, const char* endMarker,
                          const char* startMarker, int timeoutMs) {
    if (!toolPath || !*toolPath) return std::string();
    std::string command = QuoteArgument(toolPath);
    // The path is quoted but the arguments are appended as they stand, so the caller quotes them
    // where needed.
    if (arguments) command.append(" ").append(arguments);
    CChildProcess child(GrowableOutput | PipeStdout | StderrToStdout);
    if (!child.Run(command.c_str())) return std::string();
    // Bounded: a tool that prints and then waits must not hold the caller (a GUI or web thread).
    child.ReadAll(timeoutMs);
    std::string_view text = child.GetOutput();
    size_t start = 0;
    if (startMarker && *startMarker) {
        size_t at = text.find(startMarker);
        if (at != std::string_view::npos) start = at;
    }
    size_t end = std::string_view::npos;
    // The search begins at the start position, so an end marker printed earlier does not cut the
    // text.
    if (endMarker && *endMarker) end = text.find(endMarker, start);
    if (end == std::string_view::npos) end = text.find("\r\n\r\n", start);
    if (end == std::string_view::npos) end = text.find("\n\n", start);
    // Copied while the child still exists, because the view points into its output. With no end
    // found, the rest of the text is taken.
    std::string result(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    child.Close();
    return result;
}
