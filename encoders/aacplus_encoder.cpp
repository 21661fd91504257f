/*
 * Encodes raw PCM to AAC inside this process through a Winamp encoder plug-in, so no child process
 * takes part. Open checks the settings, starts the coder from a temporary configuration file and
 * only then opens the output, which is a file or, for "-", a pipe that ReadOutput empties.
 * WriteAudio feeds the coder and passes its output to Emit. Close draws out the coder's tail and
 * must run before the output is closed or the library unloaded.
 */
#include "encoders/aacplus_encoder.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/job/job_thread_support.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/media/wav_header.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "encoders/aacplus_settings.h"
#include "kzcommon/file_utils.h"
#include "platform/pipe.h"
#include "platform/start_lock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

namespace {

constexpr const char* kPluginFile = "enc_aacplus.so";
constexpr int kEncodedBufferBytes = 32768;
constexpr int kMinSampleRate = 32000;
constexpr int kParametricStereo = 3;
constexpr int kParametricStereoMaxKbps = 48;
// A coder that never stops giving out its tail is cut off there (some seconds of audio).
constexpr int kMaxFlushCalls = 4096;

// Runs call with the plug-in's folder current: its start may open files
// beside it. No child may start meanwhile, as it would inherit the folder.
void RunInFolderOf(const std::string& path, const std::function<void()>& call) {
    // "/opt/plug/enc.so" gives the folder "/opt/plug", and "/enc.so" gives "/". The mutex taken
    // below is the one CDllModule::Load locks and it is not recursive, so call must not load a
    // module that way.
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        call();
        return;
    }
    std::lock_guard<std::mutex> lock(ProcessStartLock());
    char previous[PATH_MAX];
    const bool known = getcwd(previous, sizeof previous) != nullptr;
    // Without a known current folder there would be no way back, so the folder is left alone; call
    // runs in either case.
    const bool moved = known && chdir(cut == 0 ? "/" : path.substr(0, cut).c_str()) == 0;
    call();
    if (moved) (void)!chdir(previous);  // should it have gone meanwhile, there is nowhere better
}

// A configuration file of a name no other start uses, made only by us: the
// folder may be shared. Its path, or empty when it cannot be written.
std::string WriteConfigurationFile(const std::string& text) {
    std::string folder = GetPrefString("overall.task.tempdir");
    if (folder.empty()) folder = GetAppPath();
    // The plug-in opens it from its own folder: a relative name would miss it there.
    char current[PATH_MAX];
    if (folder[0] != '/' && getcwd(current, sizeof current)) folder = std::string(current) + "/" + folder;
    if (folder.back() != '/') folder += '/';
    std::string path = folder + "kz-XXXXXX.ini";
    // The 4 is the length of ".ini". The six X characters are replaced inside path itself, so path
    // names the created file afterwards.
    const int fd = mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd < 0) return std::string();
    // A short write counts as failure, so the plug-in never gets half a configuration.
    const bool written = WriteFd(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (written) return path;
    ::unlink(path.c_str());
    return std::string();
}

}  // namespace

CAACPlus::CAACPlus() : outputType_(WinampFourCC("AACP")) {
    flags = RawPcm;
    extension = "aac";
    const char* configured = GetPrefString("audioenc.aacplus.path");
    // A configured file that exists wins. Otherwise a folder "/opt/winamp" gives
    // "/opt/winamp/enc_aacplus.so", which becomes the default only if that file exists.
    if (configured && FileExist(configured)) return;
    const std::string folder = GetPrefString("audiosrc.winamp.dir");
    if (folder.empty()) return;
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + kPluginFile;
    if (FileExist(candidate.c_str())) SetPrefDefault("audioenc.aacplus.path", candidate.c_str());
}

CAACPlus::~CAACPlus() { Close(); }

bool CAACPlus::Prepare(TranscodeJob*) { return true; }

int CAACPlus::GetBitrate(Task*) { return GetPrefInt("audioenc.aacplus.bitrate"); }

bool CAACPlus::Open(const char* outputFile, Task* task, const char*) {
    openTask_ = task;
    // Ends an earlier run while output_ and streaming_ still describe it, as its tail goes to the
    // old output.
    Close();
    const TranscodeJob* job = task ? task->job : nullptr;
    if (!job || !outputFile || !*outputFile) return false;
    const JobAudioFormat& audio = job->audioFormat;
    const int channels = static_cast<int>(audio.channels);
    const int kbps = GetPrefInt("audioenc.aacplus.bitrate");
    // A kilobit is 1024 bits here: 48 gives 49152.
    const int64_t bitsPerSecond = int64_t(kbps) * 1024;
    const int type = GetPrefInt("audioenc.aacplus.type");
    if (!AacPlusBitrateFits(type, channels, bitsPerSecond)) {
        SetTaskError(TaskError::AudioFormat, task);
        log.LogMessage("INVALID_BITRATE");
        return false;
    }
    // At this mode 48 kbps passes and 49 is refused.
    if (GetPrefInt("audioenc.aacplus.mode") == kParametricStereo && kbps > kParametricStereoMaxKbps) {
        SetTaskError(TaskError::AudioFormat, task);
        log.LogMessage("ERROR_PS", 1);
        return false;
    }

    output_ = outputFile;
    streaming_ = output_ == "-";
    AacPlusConfig config;
    config.type = type;
    config.sampleRate = static_cast<int>(audio.sampleRate);
    config.channels = channels;
    config.bitsPerSecond = bitsPerSecond;
    config.v2Enable = GetPrefInt("audioenc.aacplus.v1");
    config.mpeg4 = GetPrefInt("audioenc.aacplus.version") != 0;
    outputType_ = FindAacPlusType(type)->outputType;
    if (!StartPlugin(AacPlusConfiguration(config), channels, config.sampleRate, static_cast<int>(audio.bitsPerSample))) {
        SendHostEvent(HostEvent::ErrorMessage, HostArg(CoreStrings().GetString("CT_INFO", 0, "CT_INFO")));
        return false;
    }
    // Made only once the coder runs: a plug-in that cannot start leaves no empty file that could pass for an output.
    if (OpenOutput()) return true;
    // The coder is already running at this point, so it has to be finished and its library freed.
    Close();
    return false;
}

bool CAACPlus::OpenOutput() {
    if (streaming_) {
        if (!pipe_.Open()) return false;
        outputFd_ = pipe_.WriteEnd();
        return true;
    }
    outputFd_ = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outputFd_ >= 0) return true;
    log.Log("The output file " + output_ + " cannot be created: " + std::strerror(errno));
    return false;
}

// On failure coder_ stays null and the library is not left loaded, so Open can return without a
// Close.
bool CAACPlus::StartPlugin(const std::string& configuration, int channels, int sampleRate, int bits) {
    pluginPath_ = GetPrefString("audioenc.aacplus.path");
    pluginLog_.Write("Writing configuration file");
    const std::string configFile = WriteConfigurationFile(configuration);
    if (configFile.empty()) {
        pluginLog_.Log(std::string("The plug-in's configuration file cannot be written: ") + std::strerror(errno));
        return false;
    }
    bool started = false;
    if (!library_.Load(pluginPath_.c_str())) {
        pluginLog_.LogMessageFormat("ERROR_LOADING", pluginPath_.c_str());
    } else if (auto create = reinterpret_cast<WinampCreateAudio>(library_.GetProc("CreateAudio3")); !create) {
        library_.Free();
        pluginLog_.LogMessageFormat("INCORRECT_VERSION", pluginPath_.c_str());
    } else {
        // Either entry may be missing; Close checks each for null before calling it.
        prepareToFinish_ = reinterpret_cast<WinampPrepareToFinish>(library_.GetProc("PrepareToFinish"));
        finishAudio_ = reinterpret_cast<WinampFinishAudio>(library_.GetProc("FinishAudio3"));
        RunInFolderOf(pluginPath_, [&] {
            // Load has released the start lock by now, so taking it again here does not deadlock.
            // The plug-in gets the address of outputType_ and may change the value.
            coder_ = create(channels, sampleRate, bits, kWinampPcmInput, &outputType_, configFile.c_str());
        });
        if (!coder_) {
            pluginLog_.Write("Error starting encoder. This may due to incorrect encoding settings.");
            library_.Free();
        } else {
            pluginLog_.LogMessageFormat("LOADED", pluginPath_.c_str());
            started = true;
        }
    }
    // Read by the plug-in at its start, or of no use: it goes either way.
    ::unlink(configFile.c_str());
    return started;
}

// 32000 Hz is accepted, 22050 Hz is refused.
bool CAACPlus::WriteHeader(const void* header) {
    return header && static_cast<const WavHeader*>(header)->sampleRate >= kMinSampleRate;
}

bool CAACPlus::Emit(const uint8_t* data, int bytes) {
    // The coder may take input before it has a frame to give, so no bytes is a success, not an
    // error.
    if (bytes <= 0) return true;
    if (streaming_)
        return WriteEncoderInput(outputFd_, data, bytes, "overall.audio.timeout", log,
                                 [this] { return PipeWaitForTask(openTask_); }) == bytes;
    return WriteFd(outputFd_, data, static_cast<size_t>(bytes)) == bytes;
}

// Returns the full length or -1, and output of earlier rounds may already be written when it
// fails. If 4096 bytes come in and the coder takes 3000, the next round offers the remaining 1096.
// A round that takes nothing but gives output is allowed, as the coder may be emptying its buffer.
int CAACPlus::WriteAudio(const void* data, int length) {
    if (!coder_ || outputFd_ < 0) return -1;
    encoded_.resize(kEncodedBufferBytes);
    auto* input = static_cast<uint8_t*>(const_cast<void*>(data));
    int left = length;
    for (int frame = 0; left > 0; ++frame) {
        int used = 0;
        const int produced = coder_->Encode(frame, input, left, &used, encoded_.data(), kEncodedBufferBytes);
        if (produced < 0 || produced > kEncodedBufferBytes) return -1;
        // A coder that takes nothing and gives nothing would be asked for ever.
        if (used <= 0 && produced == 0) return -1;
        if (used > 0) {
            // A count above what was offered would move input past the end of the caller's data.
            used = std::min(used, left);
            input += used;
            left -= used;
        }
        if (!Emit(encoded_.data(), produced)) return -1;
    }
    return length;
}

int CAACPlus::ReadOutput(void* buffer, int size) { return streaming_ ? pipe_.Read(buffer, size) : -1; }

int CAACPlus::DupOutputFd() { return streaming_ ? pipe_.DupReadEnd() : -1; }

// Can be called repeatedly: with no coder it skips the flush and just frees the library and
// output. The coder's code lives in the library, so the library is freed only after the last call
// into it.
void CAACPlus::Close() {
    if (coder_) {
        // The coder holds the last frames until it is told the input has ended.
        if (prepareToFinish_) prepareToFinish_(output_.c_str(), coder_);
        encoded_.resize(kEncodedBufferBytes);
        bool writing = outputFd_ >= 0;
        for (int call = 0; writing && call < kMaxFlushCalls; ++call) {
            int used = 0;
            // Null input of length 0 asks for the tail; each call gives one piece until the answer
            // is 0.
            const int produced = coder_->Encode(call, nullptr, 0, &used, encoded_.data(), kEncodedBufferBytes);
            if (produced <= 0 || produced > kEncodedBufferBytes) break;
            writing = Emit(encoded_.data(), produced);
            // The audio was accepted earlier, so a tail that cannot be written is reported on the
            // task here; Close has no result to return.
            if (!writing && openTask_) FailRunningTask(openTask_, TaskError::AudioEncoder);
        }
        if (finishAudio_) finishAudio_(output_.c_str(), coder_);
        coder_ = nullptr;
        pluginLog_.LogMessageFormat("UNLOADING_DLL", pluginPath_.c_str());
    }
    library_.Free();
    CloseOutput();
}

void CAACPlus::CloseOutput() {
    // A pipe's reader still drains what is in it, then sees the end.
    if (streaming_) {
        pipe_.EndWriting();
        // The descriptor was borrowed from pipe_.WriteEnd(), so it is only forgotten here, not
        // closed a second time.
        outputFd_ = -1;
    } else {
        ::CloseFd(outputFd_);
    }
}
