/*
 * Runs a command-line audio encoder as a child process, as described by its entry in the codec
 * definitions. Prepare turns the entry into a command text, and other methods read its limits;
 * they hold the document's lock from goToKey to the last read, because the position is part of the
 * shared document. Open launches the tool, WriteHeader and WriteAudio feed its stdin,
 * UpdateProgress reads its output, and Finish ends the input and waits. Open also resets the
 * launch time and flags that StartHeld relies on.
 */
#include "core/job/audio_encoder.h"

#include "core/job/encoder_start_check.h"
#include "core/tools/codec_defs.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/job_thread_support.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// The longest single wait for the tool. Finish looks for a stopped task between such waits, so
// this also bounds how late it notices one.
constexpr int kPollMs = 500;
constexpr int kConsoleBufferBytes = 4096;

// Stopped, skipped or failed already: the tool's file is not wanted any more.
bool TaskIsStopping(const Task* task) { return task && !TaskRunning(task); }

}  // namespace

std::string CAudioEncoder::EntryPath(const char* child) const {
    // An encoder without a name has no entry; callers see the empty path and fall back to their
    // defaults or fail.
    if (name.empty()) return std::string();
    std::string path = CodecEncoderPath(name.c_str());
    if (child) path.append("/").append(child);
    return path;
}

bool CAudioEncoder::IsReady(int) { return true; }
int CAudioEncoder::WriteVideo(const void*, int) { return -1; }
bool CAudioEncoder::AcceptFormat(int) { return true; }
int CAudioEncoder::Reserved26() { return 0; }

bool CAudioEncoder::Prepare(TranscodeJob* job) {
    const std::string path = EntryPath();
    if (path.empty()) return false;
    CXML& document = CodecDefs();
    CXMLLock lock(document);
    if (!document.goToKey(path.c_str()) || !document.goChild()) return false;
    std::string command;
    BuildCommandLine(job ? job->task : nullptr, document, command);
    commandText = std::move(command);
    return true;
}

int CAudioEncoder::GetBitrate(Task*) {
    const std::string path = EntryPath("bitrate");
    if (path.empty()) return 128;
    CXML& document = CodecDefs();
    CXMLLock lock(document);
    if (!document.goToKey(path.c_str())) return 128;
    const int bitrate = GetXmlValueInt(document);
    // A value of 0 counts as not given, like a missing entry.
    return bitrate ? bitrate : 128;
}

uint32_t CAudioEncoder::GetBitrateRange() {
    const std::string path = EntryPath("bitrate");
    if (path.empty()) return 0;
    CXML& document = CodecDefs();
    CXMLLock lock(document);
    if (!document.goToKey(path.c_str())) return 0;
    const auto low = static_cast<uint32_t>(document.getAttributeInt("min")) & 0xFFFF;
    const auto high = static_cast<uint32_t>(document.getAttributeInt("max"));
    // The maximum goes in the upper 16 bits and the minimum in the lower: 32 and 320 give 320 *
    // 65536 + 32 = 20971552. The mask above keeps a negative minimum from spilling into the upper
    // half. A result of 0 means no range is known.
    return high << 16 | low;
}

bool CAudioEncoder::IsSampleRateSupported(int sampleRate) {
    const std::string path = EntryPath("samplerate");
    if (path.empty()) return true;
    CXML& document = CodecDefs();
    CXMLLock lock(document);
    if (!document.goToKey(path.c_str())) return true;
    const int low = document.getAttributeInt("min");
    const int high = document.getAttributeInt("max");
    // A bound of 0 is open. With a minimum of 8000 and no maximum, 7999 is refused and 96000
    // accepted.
    return !(low && sampleRate < low) && !(high && sampleRate > high);
}

std::string CAudioEncoder::GetVersionInfo(Task*) {
    std::string tool, arguments, startMarker, endMarker;
    bool hasArguments = false;
    {
        const std::string path = EntryPath("path");
        if (path.empty()) return std::string();
        CXML& document = CodecDefs();
        CXMLLock lock(document);
        if (!document.goToKey(path.c_str())) return std::string();
        tool = GetXmlValueText(document);
        if (document.goToKey(EntryPath("verinfo").c_str())) {
            // The "end" attribute marks where the version text starts and "begin" where it is cut.
            const char* arg = document.getAttribute("arg");
            // Remembered apart from the text, so that a missing attribute reaches GetToolOutput as
            // null and an empty one as "". The texts are copied because they are used after the
            // lock is gone.
            hasArguments = arg != nullptr;
            arguments = arg ? arg : "";
            startMarker = document.getAttribute("end", "");
            endMarker = document.getAttribute("begin", "");
        }
    }
    // The tool runs outside the lock: a slow one must not hold up every other encoder's Prepare.
    return GetToolOutput(tool.c_str(), hasArguments ? arguments.c_str() : nullptr, endMarker.c_str(),
                         startMarker.c_str());
}

bool CAudioEncoder::Open(const char* outputFile, Task* task, const char* commandLine) {
    openTask_ = task;
    uint32_t processFlags = PipeStdin;
    const bool capture = (flags & CaptureConsole) && !GetPrefInt("overall.ui.console");
    // Both output streams share one pipe, so UpdateProgress finds the percentage whichever of them
    // the tool writes to.
    if (capture) processFlags |= PipeStdout | StderrToStdout;
    else if (outputFile && std::strcmp(outputFile, "-") == 0) processFlags |= PipeStdout;
    CreateProcessObject(processFlags);
    if (capture) process->SetBufferSize(kConsoleBufferBytes);
    else if (!(processFlags & PipeStdout)) SendHostEvent(HostEvent::CommandLine, HostArg(commandLine ? commandLine : ""));
    // The request to defer holds for one Open only and is used up even when the launch fails.
    const bool deferred = deferCheck_;
    deferCheck_ = false;
    checkPending_ = false;
    inputEnded_ = false;
    if (!commandLine || !*commandLine || !process->Run(commandLine)) {
        Close();
        return false;
    }
    launchedAt_ = GetTime();
    checkPending_ = true;
    // A deferred check stays pending until StartHeld is called, which lets the caller feed input
    // first.
    if (deferred || StartHeld()) return true;
    Close();
    return false;
}

bool CAudioEncoder::StartHeld() {
    // With nothing pending the start counts as held, so repeated calls return at once.
    if (!checkPending_ || !process) return true;
    checkPending_ = false;
    // Time already passed since the launch counts: a call 200 ms after it waits 200 ms less.
    const int64_t left = launchedAt_ + kEncoderStartCheckMs - GetTime();
    if (process->Wait(left > 0 ? static_cast<int>(left) : 0) == 0) return true;
    // Ended already: a failed start, unless it finished well on a whole input.
    int code = -1;
    process->GetExitCode(&code);
    // Exit code 0 alone is not enough: a tool fed through stdin that ends before its input did
    // cannot have encoded all of it. One that reads the source itself may finish this early.
    return ((flags & ReadsSource) || inputEnded_) && code == 0;
}

void CAudioEncoder::Close() { DestroyProcessObject(); }

bool CAudioEncoder::WriteHeader(const void* header) {
    if (flags & RawPcm) return true;
    const std::string bytes = EncoderWavHeader(*static_cast<const WavHeader*>(header));
    const int length = static_cast<int>(bytes.size());
    // A partly written header counts as failure, since the audio after it would be misread.
    return WriteAudio(bytes.data(), length) == length;
}

int CAudioEncoder::WriteAudio(const void* data, int length) {
    if (length <= 0) return 0;
    if (!process || process->GetStdinFd() < 0) return -1;
    return WriteEncoderInput(process->GetStdinFd(), data, length, "overall.audio.timeout", log,
                             [this] { return PipeWaitForTask(openTask_); });
}

bool CAudioEncoder::UpdateProgress(AudioProgress* progress) {
    if (!process) return false;
    // Without an output pipe there is no text to parse, so this only waits a moment and reports
    // whether the tool still runs.
    if (process->GetStdoutFd() < 0) return process->Wait(kPollMs) == 0;
    const int length = process->ReadAll(kPollMs);
    if (length <= 0) return false;
    const char* text = process->GetOutput();
    const char* percent = std::strchr(text, '%');
    if (!percent || !progress) return true;
    // Steps back from the first '%' over digits and dots to where the number starts: in "done
    // 42.5%" it stops at the 4. The test against the start of the text keeps it inside the buffer.
    const char* number = percent;
    while (number > text && (std::isdigit(static_cast<unsigned char>(number[-1])) || number[-1] == '.')) --number;
    const double percentage = ParseLeadingDouble(number);
    // 50 percent of a duration of 200000 gives 100, which is half the duration divided by 1000.
    progress->position = static_cast<float>(percentage * static_cast<double>(progress->duration) / 100000.0);
    return true;
}

void CAudioEncoder::Finish(int) {
    if (!process) return;
    // Must come before CloseStdin, because it works on the still open descriptor.
    inputEnded_ = EncoderTookInput(*process, process->GetStdinFd(), launchedAt_ + kEncoderStartCheckMs);
    messageLog.LogMessage("WAIT_PROCESS");
    // A tool that reads until end of file can only complete its output after this.
    process->CloseStdin();
    // Waits for the tool to write its whole file; only a task that stopped or
    // failed or a tool that hangs past the generous bound is cut short.
    int waited = 0;
    int state = process->Wait(0);
    while (state == 0 && waited < kAudioToolFinishMs && !TaskIsStopping(openTask_)) {
        state = process->Wait(kPollMs);
        waited += kPollMs;
    }
    if (state < 0) return;  // never started
    // Still running here means that the time ran out or the task is stopping.
    if (state == 0) process->Kill();
    int code = -1;
    process->GetExitCode(&code);
    // The code starts at -1, so an exit code that is not filled in counts as a failure. A stopping
    // task gets no error on top, as its tool may have been killed just above.
    if (code != 0 && openTask_ && !TaskIsStopping(openTask_)) {
        log.LogFormat("The encoder ended with code %d", FormatArg(static_cast<long long>(code)));
        SetTaskError(TaskError::AudioEncoder, openTask_);
    }
}

int CAudioEncoder::GetThreadCount() {
    const int processors = GetEngineHost().processorCount;
    const auto mask = static_cast<uint32_t>(GetPrefInt("overall.audio.encAffinity"));
    if (mask == 0 || processors <= 0) return processors;
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. With 4
    // processors the allowed bits are 0xF, so a mask of 0x35 leaves 0x5 and gives 2 threads.
    const uint32_t allowed = processors >= 32 ? ~0u : (1u << processors) - 1;
    return std::popcount(mask & allowed);
}
