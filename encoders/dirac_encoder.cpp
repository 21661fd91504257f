/*
 * Encodes pictures inside this process through a library loaded at run time and writes the
 * compressed bytes to a file. Open loads the library and creates the encoder, Launch opens the
 * output, WriteVideo feeds a frame and drains what is ready, Finish writes the end of the
 * sequence, and Close releases encoder and library. They share encoder_: while it is null, no
 * method calls the stored entry points, and library_ must outlive it. Compressed data passes
 * through buffer_ on its way to WriteOut.
 */
#include "encoders/dirac_encoder.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// One picture's room, reused for every picture and the end of the sequence.
constexpr int kOutputBufferBytes = 1048576;

// Entry must match the library's real signature, as the cast checks nothing. The result is null
// when the name is not found, and the caller has to test it.
template <typename Entry>
Entry Lookup(const CDllModule& library, const char* name) {
    return reinterpret_cast<Entry>(library.GetProc(name));
}

}  // namespace

CDirac::CDirac() {
    flags = VideoEncNoConsole;
    extension = "drc";
}

CDirac::~CDirac() { Close(); }

bool CDirac::Fail(const char* key, const char* path) {
    log.LogMessageFormat(key, path);
    // Unloading leaves the stored entry points dangling. Clearing encoder_ is what keeps
    // WriteVideo, Finish and Close from using them.
    library_.reset();
    encoder_ = nullptr;
    return false;
}

bool CDirac::Open(TranscodeJob* job) {
    job_ = job;
    framesSent = 0;
    // An encoder that is still open is kept and the call fails; Close has to come first.
    if (!job || encoder_) return false;
    const char* path = GetPrefString("videoenc.dirac.path");
    library_ = std::make_unique<CDllModule>();
    if (!library_->Load(path)) return Fail("ERROR_LIBRARY", path);
    auto init = Lookup<DiracEncoderInit>(*library_, "dirac_encoder_init");
    auto contextInit = Lookup<DiracContextInit>(*library_, "dirac_encoder_context_init");
    load_ = Lookup<DiracEncoderLoad>(*library_, "dirac_encoder_load");
    output_ = Lookup<DiracEncoderOutput>(*library_, "dirac_encoder_output");
    endSequence_ = Lookup<DiracEncoderEndSequence>(*library_, "dirac_encoder_end_sequence");
    // The close function is not among the required ones; Close looks it up itself and does without
    // it if it is absent.
    if (!init || !contextInit || !load_ || !output_ || !endSequence_) return Fail("INCORRECT_VERSION", path);

    context_ = {};
    const int preset = GetPrefInt("videoenc.dirac.preset");
    // This fills the context from the preset, so the job's size, rate and own settings must be
    // written afterwards or they would be lost.
    contextInit(&context_, preset);
    const VideoFormat& format = videoFormat ? *videoFormat : job->format;
    context_.source.width = format.width;
    context_.source.height = format.height;
    context_.source.chroma = kDiracChroma420;
    context_.source.frameRate = {format.fpsNum, format.fpsDen};
    // Only preset 0 takes the detailed preferences. Any other preset keeps the encoding values the
    // library has just filled in.
    if (preset == 0) {
        DiracEncodeParams& p = context_.encode;
        p.qualityFactor = GetPrefFloat("videoenc.dirac.qf");
        p.lossless = GetPrefInt("videoenc.dirac.lossless") ? 1 : 0;
        p.l1Separation = GetPrefInt("videoenc.dirac.L1_sep");
        p.l1Count = GetPrefInt("videoenc.dirac.num_L1");
        p.blockWidth = GetPrefInt("videoenc.dirac.xblen");
        p.blockHeight = GetPrefInt("videoenc.dirac.yblen");
        p.blockSeparationX = GetPrefInt("videoenc.dirac.xbsep");
        p.blockSeparationY = GetPrefInt("videoenc.dirac.ybsep");
        p.viewingDistance = GetPrefFloat("videoenc.dirac.cpd");
        p.multipleQuantisers = GetPrefInt("videoenc.dirac.multi_quants") ? 1 : 0;
        p.spatialPartitioning = GetPrefInt("videoenc.dirac.spartition") ? 1 : 0;
        p.transformDepth = GetPrefInt("videoenc.dirac.wlt_depth");
    }
    encoder_ = init(&context_, 0);
    if (!encoder_) return Fail("INCORRECT_SETTINGS", GetName());
    buffer_.assign(kOutputBufferBytes, 0);
    // Launch passes its argument straight to open, so the template is the bare output name; quotes
    // would become part of the file name.
    commandTemplate = "$(DestFile)";
    return true;
}

bool CDirac::Launch(const char* command) {
    if (!encoder_ || !command || !*command) return false;
    ::CloseFd(videoIn);
    videoIn = open(command, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (videoIn < 0) log.Log(std::string("The output ") + command + " cannot be created");
    return videoIn >= 0;
}

void CDirac::SetOutputBuffer() {
    // The library replaces size with the number of bytes it wrote, so the full capacity must be
    // restored before each call that produces output.
    encoder_->output.buffer = buffer_.data();
    encoder_->output.size = kOutputBufferBytes;
}

bool CDirac::WriteOut() {
    const int bytes = encoder_->output.size;
    // A valid count runs from 1 to 1048576. Anything else cannot describe data in buffer_ and is
    // treated as a failure.
    if (bytes <= 0 || bytes > kOutputBufferBytes) return false;
    // Without an open output the bytes are only counted. A short write is a failure, since the
    // stream would have a gap.
    if (videoIn >= 0 && WriteFd(videoIn, buffer_.data(), static_cast<size_t>(bytes)) != bytes) {
        log.Log("The compressed pictures cannot be written");
        return false;
    }
    outputBytes += static_cast<uint64_t>(bytes);
    return true;
}

int CDirac::WriteVideo(const void* data, int length) {
    if (!encoder_ || length <= 0) return -1;
    if (load_(encoder_, static_cast<unsigned char*>(const_cast<void*>(data)), length) < 0) return -1;
    // One frame may release no picture or several, so the library is asked until it reports
    // something other than a picture. No picture yet is a success.
    for (;;) {
        SetOutputBuffer();
        const int state = output_(encoder_);
        if (state == DiracOutputError) return -1;
        if (state != DiracOutputPicture) return length;
        if (!WriteOut()) return -1;
    }
}

void CDirac::Finish(int index) {
    // Closing the output makes a second call for index 0 skip this block, so the end of the
    // sequence is not written twice.
    if (index == 0 && videoIn >= 0) {
        if (encoder_) {
            SetOutputBuffer();
            if (endSequence_(encoder_) > 0) WriteOut();
        }
        fsync(videoIn);
        ::CloseFd(videoIn);
    }
    if (chained) chained->Finish(index);
}

void CDirac::Close() {
    if (encoder_) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        // The order matters: the close function lives in the library, so the encoder goes first
        // and the library is unloaded after it.
        if (auto close = Lookup<DiracEncoderClose>(*library_, "dirac_encoder_close")) close(encoder_);
        encoder_ = nullptr;
        library_.reset();
    }
    if (chained) chained->Close();
    CVideoEncoder::Close();
}

bool CDirac::WriteAudioHeader(const WavHeader&) { return false; }

bool CDirac::SetContainer(int32_t containerId) { return containerId == ContainerNone; }
