/*
 * Compresses PCM to Monkey's Audio through a library loaded at run time. Open loads it, looks up
 * its entry points and starts a compressor; WriteAudio feeds that compressor, and Close finishes
 * the file, destroys the compressor and unloads the library. A non-null compressor is the sign
 * that an encode is open, and the stored entry points may be called only while it is set.
 */
#include "encoders/ape_encoder.h"

#include "core/job/job_thread_support.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kApeLevels[] = {1000, 2000, 3000, 4000, 5000};
constexpr uint16_t kFormatPcm = 1;

// The caller must name the type that matches the entry point, since the cast checks nothing.
template <typename Entry>
Entry Lookup(const CDllModule& library, const char* name) {
    return reinterpret_cast<Entry>(library.GetProc(name));
}

}  // namespace

int ApeCompressionLevel(int item) {
    const int last = static_cast<int>(std::size(kApeLevels)) - 1;
    // Item 2 gives 3000, item -1 gives 1000 and item 9 gives 5000.
    return kApeLevels[std::clamp(item, 0, last)];
}

CApe::CApe() {
    flags = RawPcm;
    extension = "ape";
}

// Finishes a file that is still open when the object goes away.
CApe::~CApe() { Close(); }

bool CApe::Prepare(TranscodeJob*) { return true; }

bool CApe::SetPriority(uint32_t) { return true; }

// Forgets the compressor without destroying it, so a caller that holds one must destroy it first,
// while the library is still loaded. Returns false so that Open can return the result directly.
bool CApe::Fail(const char* key) {
    log.LogMessageFormat(key, GetPrefString("audioenc.ape.path"));
    compressor_ = nullptr;
    library_.Free();
    return false;
}

bool CApe::Open(const char* outputFile, Task* task, const char*) {
    openTask_ = task;
    // Ends any earlier encode first, as loading anew would otherwise lose its compressor.
    Close();
    const TranscodeJob* job = task ? task->job : nullptr;
    if (!job || !outputFile || !*outputFile) return false;
    if (!library_.Load(GetPrefString("audioenc.ape.path"))) return Fail("ERROR_LIBRARY");
    auto compatibility = Lookup<ApeGetInterfaceCompatibility>(library_, "GetInterfaceCompatibility");
    auto create = Lookup<ApeCompressCreate>(library_, "c_APECompress_Create");
    auto start = Lookup<ApeCompressStart>(library_, "c_APECompress_Start");
    destroy_ = Lookup<ApeCompressDestroy>(library_, "c_APECompress_Destroy");
    addData_ = Lookup<ApeCompressAddData>(library_, "c_APECompress_AddData");
    finish_ = Lookup<ApeCompressFinish>(library_, "c_APECompress_Finish");
    // The compatibility entry is tested for null before it is called, and everything is settled
    // before a compressor exists, so failing here has nothing to destroy.
    if (!compatibility || compatibility(kApeInterfaceVersion, 1, nullptr) != 0 || !create || !start || !destroy_ ||
        !addData_ || !finish_)
        return Fail("INCORRECT_VERSION");

    const JobAudioFormat& audio = job->audioFormat;
    ApeWaveFormat format{};
    format.formatTag = kFormatPcm;
    format.channels = static_cast<uint16_t>(audio.channels);
    format.samplesPerSecond = audio.sampleRate;
    format.bitsPerSample = static_cast<uint16_t>(audio.bitsPerSample);
    // Bytes in one sample of all channels: 16 bits in stereo give 4, and at 44100 Hz the next line
    // then gives 176400 bytes per second.
    format.blockAlign = static_cast<uint16_t>(audio.bitsPerSample / 8 * audio.channels);
    format.averageBytesPerSecond = audio.sampleRate * format.blockAlign;
    format.extraBytes = 0;

    int error = 0;
    compressor_ = create(&error);
    if (!compressor_) return Fail("APE_START_FAIL");
    const int level = ApeCompressionLevel(GetPrefInt("audioenc.ape.level"));
    if (start(compressor_, outputFile, &format, -1, level, nullptr, -1) != 0) {
        // Must come before Fail, which unloads the code this call runs.
        destroy_(compressor_);
        return Fail("APE_START_FAIL");
    }
    return true;
}

int CApe::WriteAudio(const void* data, int length) {
    if (!compressor_) return -1;
    // An empty write counts as success and does not reach the library.
    if (length <= 0) return 0;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    return addData_(compressor_, bytes, length) == 0 ? length : -1;
}

void CApe::Close() {
    if (compressor_) {
        // A file the library could not end is incomplete: the task has not succeeded.
        if (finish_(compressor_, nullptr, 0, 0) != 0) {
            log.LogMessageFormat("APE_FINISH_FAIL", GetPrefString("audioenc.ape.path"));
            if (openTask_) FailRunningTask(openTask_, TaskError::AudioEncoder);
        }
        // Done even when finishing failed. Clearing the pointer afterwards makes a second Close
        // harmless.
        destroy_(compressor_);
        compressor_ = nullptr;
    }
    library_.Free();
}
