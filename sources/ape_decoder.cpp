/*
 * Decodes APE audio through a library loaded at run time, either for a transcode job or just to
 * read a file's properties into a task. Loading resolves the library's functions into members,
 * opening makes a decompressor with them, and reads and seeks then work on that handle in whole
 * blocks. OpenFile calls through pointers that LoadLibrary sets, so a successful load has to come
 * first.
 */
#include "sources/ape_decoder.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "sources/wave_file_source.h"

#include <algorithm>

namespace {

constexpr int kSeekToleranceMs = 200;
// A library whose clock does not follow its seeks must not hold the job: the walk gives up after this many steps.
constexpr int kMaxSeekSteps = 4096;

// The cast checks nothing, so Entry has to match the exported function's signature.
template <typename Entry>
Entry Lookup(const CDllModule& library, const char* name) {
    return reinterpret_cast<Entry>(library.GetProc(name));
}

// Saturates instead of wrapping: where intptr_t has 64 bits, 3000000000 becomes 2147483647.
int32_t ToInt32(intptr_t value) { return static_cast<int32_t>(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

CAPEDecoder::CAPEDecoder() { CopyTag(log, "APE Decoder"); }

CAPEDecoder::~CAPEDecoder() { Close(); }

bool CAPEDecoder::LoadLibrary() {
    const char* path = GetPrefString("audioenc.ape.path");
    if (!library_.Load(path)) {
        log.LogMessageFormat("ERROR_LIBRARY", path);
        return false;
    }
    // The interface version is asked before the other functions are looked up. A missing query
    // function, a refused version and a missing entry point all end in the same message, with the
    // library unloaded.
    auto compatibility = Lookup<ApeGetInterfaceCompatibility>(library_, "GetInterfaceCompatibility");
    if (compatibility && compatibility(kApeInterfaceVersion, 1, nullptr) == 0) {
        create_ = Lookup<ApeDecompressCreate>(library_, "c_APEDecompress_Create");
        destroy_ = Lookup<ApeDecompressDestroy>(library_, "c_APEDecompress_Destroy");
        getData_ = Lookup<ApeDecompressGetData>(library_, "c_APEDecompress_GetData");
        seek_ = Lookup<ApeDecompressSeek>(library_, "c_APEDecompress_Seek");
        getInfo_ = Lookup<ApeDecompressGetInfo>(library_, "c_APEDecompress_GetInfo");
        if (create_ && destroy_ && getData_ && seek_ && getInfo_) return true;
    }
    log.LogMessageFormat("INCORRECT_VERSION", path);
    library_.Free();
    return false;
}

bool LoadApeDecoder(CAPEDecoder& decoder) { return decoder.LoadLibrary(); }

bool CAPEDecoder::OpenFile(const std::string& path) {
    int error = 0;
    decompressor_ = create_(path.c_str(), &error);
    if (decompressor_) return true;
    log.Log("Error opening APE file " + path);
    // A failed open also unloads the library, so it has to be loaded again before another try.
    library_.Free();
    return false;
}

bool CAPEDecoder::Open(TranscodeJob* job) {
    // Lets the same object be opened again: an earlier decompressor and library are released
    // first.
    Close();
    if (!LoadApeDecoder(*this)) return false;
    const std::string path = AudioInputFile(job ? job->task : nullptr);
    if (!OpenFile(path)) return false;
    blockAlign_ = ToInt32(Info(ApeInfoBlockAlign));
    lengthMs_ = ToInt32(Info(ApeInfoLengthMs));
    totalBlocks_ = ToInt32(Info(ApeInfoTotalBlocks));
    const int rate = ToInt32(Info(ApeInfoSampleRate));
    const int channels = ToInt32(Info(ApeInfoChannels));
    // The check below rounds the bits up to whole bytes: 16-bit stereo needs a block align of 2 *
    // (23 / 8) = 4, and 12-bit mono needs 2.
    const int bits = ToInt32(Info(ApeInfoBitsPerSample));
    // Samples of any other shape than the block align says would be cut apart by the reads.
    if (blockAlign_ <= 0 || rate <= 0 || channels <= 0 || bits <= 0 || blockAlign_ != channels * ((bits + 7) / 8)) {
        log.Log("The APE file " + path + " reports a sample format this program cannot read");
        Close();
        return false;
    }
    // The file's own format, not the constructor's: other rates would play at the wrong speed.
    InitWavHeader(header, rate, channels, bits, static_cast<int64_t>(totalBlocks_) * blockAlign_);
    return true;
}

int CAPEDecoder::ReadAudio(void* buffer, int count) {
    if (!decompressor_ || count <= 0 || position >= end) return -1;
    // Trims the read to the end mark in whole blocks: with 1002 bytes left and 4-byte blocks,
    // count becomes 1000. A rest shorter than one block makes count 0, and the read then returns
    // -1.
    if (end != kNoAudioEnd && position + static_cast<uint64_t>(count) > end)
        count = static_cast<int>((end - position) / blockAlign_ * blockAlign_);
    intptr_t retrieved = 0;
    // An error is logged but does not end the read by itself; the blocks that were retrieved are
    // still passed on.
    if (getData_(decompressor_, static_cast<char*>(buffer), count / blockAlign_, &retrieved) != 0)
        log.Log("Decompression error (continuing with checksum, but file is probably corrupt)");
    const int64_t bytes = static_cast<int64_t>(retrieved) * blockAlign_;
    if (bytes <= 0 || bytes > count) return -1;
    // Advances by what was delivered, which may be less than what was asked for.
    position += static_cast<uint64_t>(bytes);
    return static_cast<int>(bytes);
}

int CAPEDecoder::Seek(int milliseconds) {
    if (!decompressor_ || lengthMs_ <= 0 || milliseconds < 0) return -1;
    // A first guess that takes time as proportional to blocks: 30000 ms into a file of 100000 ms
    // and 4410000 blocks gives block 1323000. The product is over 132 billion, hence the 64-bit
    // arithmetic.
    int64_t block = static_cast<int64_t>(totalBlocks_) * milliseconds / lengthMs_;
    block = std::clamp<int64_t>(block, 0, totalBlocks_);
    seek_(decompressor_, static_cast<intptr_t>(block));
    intptr_t reached = Info(ApeInfoCurrentMs);
    // Corrects a landing that is too early, one block at a time, asking the library for its time
    // after each step. For a target of 30000 ms it stops once 29800 is reached.
    for (int step = 0; step < kMaxSeekSteps && reached < milliseconds - kSeekToleranceMs && block < totalBlocks_; ++step) {
        seek_(decompressor_, static_cast<intptr_t>(++block));
        reached = Info(ApeInfoCurrentMs);
    }
    // The same walk backwards for a landing that is too late, with a step budget of its own.
    for (int step = 0; step < kMaxSeekSteps && reached > milliseconds + kSeekToleranceMs && block > 0; ++step) {
        seek_(decompressor_, static_cast<intptr_t>(--block));
        reached = Info(ApeInfoCurrentMs);
    }
    // The time really reached, which can be off by more than the tolerance when a walk gave up.
    return ToInt32(reached);
}

void CAPEDecoder::Close() {
    // Has to precede the unloading, because destroy_ points into the library.
    if (decompressor_) destroy_(decompressor_);
    decompressor_ = nullptr;
    library_.Free();
}

bool ReadApeFileInfo(Task* task) {
    if (!task || !task->source) return false;
    CAPEDecoder decoder;
    // Uses OpenFile rather than Open, as no job or wave header is needed. The task is written only
    // after this succeeds, so a failed probe leaves it as it was.
    if (!LoadApeDecoder(decoder) || !decoder.OpenFile(task->source.str())) return false;
    // An existing first stream is overwritten, not added to.
    if (task->audioStreams.empty()) task->audioStreams.emplace_back();
    AudioStreamInfo& audio = task->audioStreams.front();
    audio.sampleRate = ToInt32(decoder.Info(ApeInfoSampleRate));
    audio.sampleBits = ToInt32(decoder.Info(ApeInfoBitsPerSample));
    audio.channels = ToInt32(decoder.Info(ApeInfoChannels));
    // Kilobits become bits per second: 800 is stored as 800000.
    audio.bitrate = ToInt32(decoder.Info(ApeInfoAverageKbps) * 1000);
    task->duration = ToInt32(decoder.Info(ApeInfoLengthMs));
    audio.duration = task->duration;
    SetString(&task->container, "APE");
    SetString(&audio.codec, "Monkey's Audio");
    decoder.Close();
    return true;
}

bool ProbeApeTask(Task* task) { return ReadApeFileInfo(task); }
