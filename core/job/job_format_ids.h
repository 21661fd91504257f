// The file-type numbers (FileTypeInfo::formatId) that a job's preparation
// chooses by.
#pragma once

#include "core/files/file_types.h"
#include "core/tasks/task.h"

#include <cstdint>

enum JobFormatId : int32_t {
    FormatMpegTs = 4,
    FormatAvchd = 5,
    FormatApe = 20,
    FormatWavPack = 23,
    FormatMatroskaVideo = 26,
    FormatNetworkStream = 40,
    FormatAvisynth = 41,
    FormatImage = 42,
    FormatAudioCdTrack = 43,
    FormatDvdTrack = 44,
    FormatVcdTrack = 45,
    FormatWaveform = 47,
    FormatCaptureDevice = 50,
};

// The task's file-type number; 0 without a task or type.
inline int32_t JobFormatIdOf(const Task* task) { return task && task->fileType ? task->fileType->formatId : 0; }
