#include "sources/ffmpeg_audio_source.h"

#include "core/media/channel_choice.h"
#include "core/tools/child_process.h"
#include "core/host/host_event.h"
#include "core/tasks/join_paths.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "sources/tool_start.h"

namespace {

// This source checks its start sooner than the others.
constexpr int kAudioStartCheckMs = 200;

std::string ChannelOption(int channelsItem) {
    const int channels = ChosenOutputChannels(channelsItem);
    return channels ? " -ac " + FormatInt(channels) : std::string();
}

// The files of a join group are inputs each, played one after the other.
// Path is the source path as the base gives it.
std::string JoinedInputs(const Task* task, const std::string& path) {
    if (!IsJoinList(task, path, " ")) return path;
    return JoinTaskPaths(task, " -i ") + "\" -filter_complex \"" + FFmpegJoinFilter(task, 'a');
}

}  // namespace

std::string CFFmpegAudioSource::BuildCommandLine(TranscodeJob* job, int writeFd) {
    Task* task = job ? job->task : nullptr;
    // -nostdin keeps the tool off the program's own standard input.
    std::string line = "\"" + std::string(GetPrefString("videoenc.ffmpeg.path")) + "\" -nostdin -i  \"" +
                       JoinedInputs(task, GetSourcePath(task)) + "\" -vn";
    if (job && job->startTime > 0) line += " -ss " + CommandSeconds(job->startTime);
    const int rate = GetPrefInt("audiofilter.resample.samplerate");
    const int sourceRate = task && !task->audioStreams.empty() ? task->audioStreams.front().sampleRate : 0;
    if (rate != 0 && (GetPrefInt("audiofilter.resample.downSamplingOnly") == 0 || sourceRate == 0 || sourceRate > rate))
        line += " -ar " + FormatInt(rate);
    line += ChannelOption(GetPrefInt("overall.audio.channels"));
    line += " -acodec pcm_s16le -f wav -y /dev/fd/" + FormatInt(writeFd);
    return line;
}

bool CFFmpegAudioSource::Open(TranscodeJob* job) {
    end = 0;
    CreateProcessObject(0);
    int readFd = -1;
    int writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) return false;
    audioDescriptor = readFd;
    const std::string line = BuildCommandLine(job, writeFd);
    SendHostEvent(HostEvent::CommandLine, reinterpret_cast<intptr_t>(line.c_str()));
    if (feed) process->SetFlags(process->GetFlags() | PipeStdin);
    if (!StartDecoder(*process, StartWay::Spawn, line, writeFd, readFd, kAudioStartCheckMs)) {
        Close();
        return false;
    }
    return true;
}

bool CFFmpegAudioSource::ReadHeader(TranscodeJob*) {
    // By its chunks: this FFmpeg writes a header longer than the plain 44 bytes.
    return ReadWavHeaderFrom(audioDescriptor);
}

void CFFmpegAudioSource::Close() {
    if (!process) return;
    CloseFd(audioDescriptor);
    DestroyProcessObject();
}
