// The eight multiplexers, one per MuxerType, and the factory that makes them.
#pragma once

#include "core/job/muxer.h"

#include <string>

// A new multiplexer of the MuxerType (0 to 7) named by its "overall.container.muxer" item; null otherwise.
CMuxer* CreateMuxer(int type);
// Hands CreateMuxer to the engine, which makes the eight shared objects at start.
void InstallMuxerFactory();

// GetFormats is given no job, so a list that depends on the container has to come from
// GetJobFormats. ExtractTrack makes this class work in the other direction too, taking one track
// out of a finished file; of the eight classes only this one and CMp4Creator override it.
class CMp4box : public CMuxer {
public:
    const char* GetName() override { return "MP4Box"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    int GetEncoderContainer(TranscodeJob* job) override;
    int ExtractTrack(const std::string& input, const std::string& output, int track) override;
    std::string GetOutputExtension(TranscodeJob* job) override;
    std::string GetPath() override;
    // The 3GP list while the job writes 3GP or 3GP2, else the full list.
    const char* GetJobFormats(TranscodeJob* job) override;
};

// Overrides Run as well as BuildCommand, as CTSMuxer does, so changing the command text alone may
// not cover all that a run does.
class CMatroska : public CMuxer {
public:
    const char* GetName() override { return "MKVMerge"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    bool Run(TranscodeJob* job, const std::string& output) override;
    int GetEncoderContainer(TranscodeJob* job) override;
    std::string GetOutputExtension(TranscodeJob* job) override;
    std::string GetPath() override;
};

// The tool takes its streams and options from a meta file, and the command line only names that
// file. Run therefore has to write the meta file before the tool starts; executing the text from
// BuildCommand by itself is not enough.
class CTSMuxer : public CMuxer {
public:
    const char* GetName() override { return "tsMuxeR"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    bool Run(TranscodeJob* job, const std::string& output) override;
    int GetEncoderContainer(TranscodeJob*) override { return ContainerRaw; }
    std::string GetOutputExtension(TranscodeJob* job) override;
    std::string GetPath() override;
    // The meta file the tool reads for the job.
    static std::string MetaPath(TranscodeJob* job);
    // The job must not be null. The option line comes first, then the video lines, then the audio
    // lines in the order AudioEntries gives.
    static std::string MetaText(TranscodeJob* job);
};

// GetEncoderContainer is not overridden, so the base class decides what the encoder writes, while
// the output extension is "avi" for every job.
class CMencoderMuxer : public CMuxer {
public:
    const char* GetName() override { return "MEncoder"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    std::string GetOutputExtension(TranscodeJob*) override { return "avi"; }
    std::string GetPath() override;
};

class CFFmpegMuxer : public CMuxer {
public:
    const char* GetName() override { return "FFmpeg"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    std::string GetOutputExtension(TranscodeJob* job) override;
    std::string GetPath() override;
};

class CPMPMuxer : public CMuxer {
public:
    const char* GetName() override { return "PMP"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    // Building the command can change the job: an audio entry ending in "m4a" is first extracted
    // to an ".aac" file, and on success the source file is deleted and the entry's path replaced.
    // A second call then finds the ".aac" path and extracts nothing for that entry, so do not call
    // this just to preview the text.
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    int GetEncoderContainer(TranscodeJob*) override { return ContainerAvi; }
    std::string GetOutputExtension(TranscodeJob*) override { return "pmp"; }
    std::string GetPath() override;
};

// Overrides PostProcess, which receives the file and the stream list, so its work is not limited
// to the one command that BuildCommand returns.
class CMp4Creator : public CMuxer {
public:
    const char* GetName() override { return "MP4Creator"; }
    std::string GetVersionInfo(Task* task) override;
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    bool PostProcess(const std::string& file, const MuxStreamEntry* muxList) override;
    int GetEncoderContainer(TranscodeJob* job) override;
    int ExtractTrack(const std::string& input, const std::string& output, int track) override;
    std::string GetOutputExtension(TranscodeJob* job) override;
    std::string GetPath() override;
};

class CVCDImager : public CMuxer {
public:
    // The pointer leads into the name member, so it holds only until name is assigned again or the
    // object is destroyed. CreateMuxer fills name after construction; the other classes return
    // literals.
    const char* GetName() override { return name.c_str(); }
    std::string GetVersionInfo(Task*) override { return std::string(); }
    const char* GetFormats() override;
    std::string BuildCommand(TranscodeJob* job, const std::string& output) override;
    std::string GetOutputExtension(TranscodeJob*) override { return "bin"; }
    std::string GetPath() override;
};
