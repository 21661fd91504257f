// CMuxer: the base of the multiplexers. The engine makes one object per
// MuxerType at start and every job shares it, so the objects keep no state
// from one job's call to the next: every operation works from the job it is
// handed (the command text is only a record of the last command built).
#pragma once

#include "core/tools/encoder.h"
#include "core/prefs/pref_enums.h"

#include <mutex>
#include <string>

struct MuxStreamEntry;

// How long a multiplexer may run before it is taken for hung and killed: far
// beyond any real mux, short of holding a worker for ever.
constexpr int kMuxTimeoutMs = 4 * 60 * 60 * 1000;

class CMuxer : public CEncoder {
public:
    bool IsReady(int flag) override;
    void Finish(int index) override;
    int WriteVideo(const void* data, int length) override;
    int WriteAudio(const void* data, int length) override;
    bool IsAudioEncoder() override;
    bool Prepare(TranscodeJob* job) override;
    int GetBitrate(Task* task) override;
    int Reserved9() override;

    // The command for the job and output file, or "" when there is nothing to
    // multiplex; also kept in commandText for the record. Nothing in the base.
    virtual std::string BuildCommand(TranscodeJob* job, const std::string& output);
    // Builds the job's command again and runs it to its end: true when the
    // tool reported success. A job that is stopped ends the tool.
    virtual bool Run(TranscodeJob* job, const std::string& output);
    virtual bool PostProcess(const std::string& file, const MuxStreamEntry* muxList);
    // The ContainerId the video encoder must write for this multiplexer.
    virtual int GetEncoderContainer(TranscodeJob* job);
    // 0 when the track was extracted; below 0 when the tool failed or could not start.
    virtual int ExtractTrack(const std::string& input, const std::string& output, int track);
    // The extension of the file this multiplexer writes for the job.
    virtual std::string GetOutputExtension(TranscodeJob* job) = 0;
    // The tool's location: the value of its path key ("" in the base).
    virtual std::string GetPath();
    // The tool exists: the path names a file, or a bare name is found on PATH.
    virtual bool IsInstalled();

    // The formats this multiplexer takes for that job (the job's own output
    // decides, never an earlier job's); GetFormats without a job.
    virtual const char* GetJobFormats(TranscodeJob* job);
    bool IsFormatSupportedForJob(TranscodeJob* job, const char* formatName);

protected:
    // Keeps the command as the last one built (jobs may build at once) and returns it.
    std::string Record(std::string command);

private:
    std::mutex recordMutex_;
};

// Runs a multiplexer's command line to its end without console, bounded by
// kMuxTimeoutMs and by the task being stopped (the tool is killed then). The
// tool's exit code; -1 when it could not start, was killed or timed out.
int RunMuxCommand(const std::string& commandLine, Task* task, const char* folder = nullptr);
// Whether a tool path names an existing file, a bare name searched on PATH.
bool ToolExists(const std::string& path);
