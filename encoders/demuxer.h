// CDemuxer: copies a task's audio and video tracks out into files of their
// own with an outside tool (MPlayer, MEncoder, FFmpeg or mkvextract), for
// demultiplex-only tasks and for streams taken out before a remux.
#pragma once

#include <string>

struct Task;

enum DemuxFlags : int {
    DemuxAudio = 1,
    DemuxVideo = 2,
};

enum DemuxKind : int {
    DemuxKindAudio = 1,
    DemuxKindVideo = 2,
};

class CDemuxer {
public:
    virtual ~CDemuxer() = default;
    // The number of files made, or -1 when a chosen stream number is past the task's streams.
    virtual int Demux(Task* task, const std::string& folder, int flags);
    // The command that extracts one stream (its index among the task's streams
    // of that kind) into the file; "" when this tool cannot.
    virtual std::string BuildCommand(int kind, Task* task, const std::string& file, int stream) = 0;
    // Forgets the extracted files, deleting those other than the source when asked.
    virtual bool Cleanup(Task* task, bool remove);

    std::string lastVideoFile;
    std::string lastAudioFile;
};

// The demultiplexer of a DemuxerType ("overall.demux.demuxer", 0 to 3); null otherwise.
CDemuxer* CreateDemuxer(int type);
// The demultiplex-only task: its tracks into "overall.task.destdir"; 0 when a file was made, else -1.
int DemuxTask(Task* task);

class CMPlayerDemuxer : public CDemuxer {
public:
    std::string BuildCommand(int kind, Task* task, const std::string& file, int stream) override;
};

class CMEncoderDemuxer : public CDemuxer {
public:
    std::string BuildCommand(int kind, Task* task, const std::string& file, int stream) override;
};

class CFFmpegDemuxer : public CDemuxer {
public:
    std::string BuildCommand(int kind, Task* task, const std::string& file, int stream) override;
};

class CMKVExtract : public CDemuxer {
public:
    std::string BuildCommand(int kind, Task* task, const std::string& file, int stream) override;
};
