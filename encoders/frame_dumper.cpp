/*
 * Writes the job's raw frames and samples straight into files, with videoIn and audioIn holding
 * file descriptors opened here. Prepare settles the two file forms, Launch creates the files and
 * clears the counters, and the write calls then append. A WAV header must go in before the first
 * samples, because Finish(1) later rewrites it at offset 0 with the counted size. Failed writes
 * return -1 and add nothing to the byte counts.
 */
#include "encoders/frame_dumper.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "encoders/pcm_encoder.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CVideoFrameDumper::CVideoFrameDumper() { framing = kFramingY4m; }

const char* CVideoFrameDumper::GetExtension() {
    // The form follows framing, so the answer is settled only after Prepare; the member string
    // keeps the returned pointer valid after the call.
    extension = framing == kFramingY4m ? "y4m" : "yuv";
    return extension.c_str();
}

bool CVideoFrameDumper::Prepare(TranscodeJob* job) {
    // A job of two passes is refused even on its first one, since passes is tested as well as
    // pass.
    if (!job || job->passes > 1 || job->pass > 1) return false;
    commandTemplate = "$(DestDir)$(SourceFileName)";
    framing = GetPrefInt("videoenc.dumper.video") == 0 ? kFramingY4m : 0;
    wavAudio = GetPrefInt("videoenc.dumper.audio") == 0;
    return true;
}

int CVideoFrameDumper::OpenOutput(const std::string& finalName) {
    const std::string written = WrittenName(finalName);
    // O_TRUNC empties an older file, whose tail would otherwise outlast a shorter dump; O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) log.Log("The output file " + finalName + " cannot be created: " + std::strerror(errno));
    return fd;
}

bool CVideoFrameDumper::Launch(const char* command) {
    const std::string base = NameOfCommand(command);
    // Cleared for each launch, so an earlier run's sample count cannot end up in this file's
    // header.
    headerWritten_ = false;
    audioBytes_ = 0;
    if (base.empty()) {
        log.Log("The frame dumper was given no file name");
        return false;
    }
    videoName_ = base + (framing != 0 ? ".y4m" : ".yuv");
    videoIn = OpenOutput(videoName_);
    if (videoIn < 0) return false;
    if (!takesAudio) return true;
    audioName_ = base + (wavAudio ? ".wav" : ".pcm");
    audioIn = OpenOutput(audioName_);
    if (audioIn >= 0) return true;
    ::CloseFd(videoIn);
    return false;
}

int CVideoFrameDumper::WriteOutput(int fd, const void* data, int length, const std::string& name) {
    // The descriptor is checked before the length: even an empty write fails without an open file,
    // while with one it returns 0.
    if (fd < 0) return -1;
    if (length <= 0) return 0;
    if (WriteFd(fd, data, static_cast<size_t>(length)) == length) return length;
    // A file cut short must not pass for a complete one: the task fails, and its files go.
    log.Log("Unable to write " + name + ": " + std::strerror(errno));
    return -1;
}

int CVideoFrameDumper::WriteVideo(const void* data, int length) {
    const int written = WriteOutput(videoIn, data, length, videoName_);
    if (written > 0) outputBytes += static_cast<uint64_t>(written);
    return written;
}

int CVideoFrameDumper::WriteAudio(const void* data, int length) {
    const int written = WriteOutput(audioIn, data, length, audioName_);
    if (written > 0) {
        // Samples only: the header goes through WriteOutput directly and enters neither count, as
        // the WAV data size must leave it out.
        audioBytes_ += static_cast<uint64_t>(written);
        outputBytes += static_cast<uint64_t>(written);
    }
    return written;
}

bool CVideoFrameDumper::WriteAudioHeader(const WavHeader& header) {
    // A raw file reports success and leaves headerWritten_ false, which keeps Finish from
    // overwriting its first samples.
    if (!wavAudio) return true;
    header_ = header;
    headerWritten_ = WriteOutput(audioIn, &header, static_cast<int>(sizeof header), audioName_) ==
                     static_cast<int>(sizeof header);
    return headerWritten_;
}

void CVideoFrameDumper::Finish(int index) {
    if (index == 1 && headerWritten_ && audioIn >= 0) {
        // The header was handed over open-ended, before the length was known.
        SetWavDataSize(header_, audioBytes_);
        // pwrite takes its own offset, so the header is replaced in place without moving the write
        // position. A failure here is logged only.
        if (::pwrite(audioIn, &header_, sizeof header_, 0) != static_cast<ssize_t>(sizeof header_))
            log.Log("Unable to write the header of " + audioName_ + ": " + std::strerror(errno));
        headerWritten_ = false;
    }
    CVideoEncoder::Finish(index);
}
