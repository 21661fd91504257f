/*
 * Runs the external Windows Media decoder and takes in the headers it sends ahead of its data.
 * OpenVideo starts the tool with the write ends of two pipes named on its command line. ReadHeader
 * then reads the video format and, if the source carries audio, the audio header.
 */
#include "sources/wm_video_source.h"

#include "core/tools/child_process.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/tool_start.h"

#include <cstring>

namespace {

constexpr int32_t kMaxWmAudioHeader = 24;
// Channels, bits and rate: what the header must hold at least.
constexpr int32_t kWmAudioFields = 12;
// The audio header follows the video one at once.
constexpr int kAudioHeaderWaitMs = 10000;

}  // namespace

bool ReadWmAudioHeader(const ByteReader& read, WavHeader& header) {
    int32_t count = 0;
    if (ReadFully(read, &count, sizeof count) != sizeof count) return false;
    // A negative count is as wrong as a long one.
    if (count < kWmAudioFields || count > kMaxWmAudioHeader) return false;
    unsigned char bytes[kMaxWmAudioHeader];
    // Reads the whole announced length though only 12 bytes are used: with a count of 18, the 6
    // left unread would otherwise be taken for the first PCM samples.
    if (ReadFully(read, bytes, count) != count) return false;
    int32_t fields[3];
    std::memcpy(fields, bytes, sizeof fields);
    InitWavHeader(header, fields[2], fields[0], fields[1], 0);
    return true;
}

std::string CWMVideoSource::BuildCommandLine(Task* task, int videoWriteFd, int audioWriteFd) {
    const char* path = task ? task->source.str() : "";
    return QuotedToolPath("videoenc.wm.path") + " -m 1 -i \"" + EscapeInsideQuotes(path) + "\" -vi " +
           FormatInt(videoWriteFd) + " -ai " + FormatInt(audioWriteFd);
}

bool CWMVideoSource::OpenVideo(Task* task, TranscodeJob*) {
    return StartSourceTool(*this, NoStdHandles, true, StartWay::Run, true, [&](int videoWrite, int audioWrite) {
        return BuildCommandLine(task, videoWrite, audioWrite);
    });
}

bool CWMVideoSource::ReadHeader(TranscodeJob* job) {
    format = VideoFormat();
    // The wait comes before the read, so a tool that sends nothing makes this fail after the time
    // limit instead of blocking in the read.
    if (videoFd <= 0 || !WaitReadable(videoFd, kFirstBytesWaitMs) ||
        ReadSourceVideoHeader(DescriptorReader(videoFd), format) != 0)
        return false;
    SetupFrames(job);
    if (carriesAudio) {
        if (!WaitReadable(audioFd, kAudioHeaderWaitMs) || !ReadWmAudioHeader(DescriptorReader(audioFd), header)) return false;
        SetRange(job);
    }
    return true;
}
