/*
 * Runs a command-line decoder as a child process and hands on the PCM it writes to its standard
 * output. Open builds the WAV header from the probed stream, asks the subclass for the command
 * line and starts the tool; ReadAudio then drains the pipe up to end. Seek moves nothing here: for
 * flac and wvunpack the job's start goes into the command line through SkipOption, so it must be
 * set before Open.
 */
#include "sources/decoder_audio_source.h"

#include "core/tools/child_process.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "sources/tool_start.h"

namespace {

const AudioStreamInfo* FirstAudio(TranscodeJob* job) {
    Task* task = job ? job->task : nullptr;
    return task && !task->audioStreams.empty() ? &task->audioStreams.front() : nullptr;
}

// The quotes keep a tool path with spaces as one argument.
std::string Tool(const char* key) { return "\"" + std::string(GetPrefString(key)) + "\""; }

}  // namespace

std::string CDecoderAudioSource::SkipOption(TranscodeJob* job) {
    const AudioStreamInfo* audio = FirstAudio(job);
    // A non-null audio means job is non-null too, so the second test may read it.
    if (!audio || job->startTime <= 0) return std::string();
    // The start time in samples per channel: 1500 ms at 44100 Hz gives 66150.
    const float samples = static_cast<float>(audio->sampleRate) * (static_cast<float>(job->startTime) / 1000.0f);
    return " --skip=" + FormatInt(static_cast<int64_t>(samples));
}

bool CDecoderAudioSource::Open(TranscodeJob* job) {
    end = kNoAudioEnd;
    // Bare samples: the probe, not an assumed format, says what they are.
    const AudioStreamInfo* audio = FirstAudio(job);
    if (!audio || audio->sampleRate <= 0 || audio->channels <= 0) return false;
    InitWavHeader(header, audio->sampleRate, audio->channels, audio->sampleBits > 0 ? audio->sampleBits : 16, 0);
    // LAME and wvunpack take a second path as their output: a join group is
    // left to a source that plays several files, so no member is overwritten.
    Task* task = job ? job->task : nullptr;
    if (!TakesSeveralInputs() && IsJoinList(task, GetSourcePath(task), " ")) return false;
    const std::string line = BuildCommandLine(job);
    CreateProcessObject(PipeStdout);
    // The event carries a pointer into line, which is valid only until Open returns.
    if (announceCommandLine_) SendHostEvent(HostEvent::CommandLine, reinterpret_cast<intptr_t>(line.c_str()));
    return process->Run(line.c_str());
}

int CDecoderAudioSource::ReadAudio(void* buffer, int count) {
    if (!process || position >= end || count <= 0) return -1;
    // Cuts the last read to whole 4-byte units: with 10 bytes left before end, 8 are asked for.
    if (position + static_cast<uint64_t>(count) > end) count = static_cast<int>((end - position) & ~uint64_t(3));
    const int got = process->ReadExact(buffer, count);
    if (got < 0) return -1;
    // Counts the bytes that arrived, not those asked for, so a short read keeps the limit exact.
    position += static_cast<uint64_t>(got);
    return got;
}

std::string CLameDecoder::BuildCommandLine(TranscodeJob* job) {
    // With -t LAME leaves out its own WAV header, which would otherwise reach the caller as
    // samples.
    return Tool("audioenc.lame.path") + " --silent --decode -t " + GetPrefString("audiosrc.lame.options") + " \"" +
           GetSourcePath(job ? job->task : nullptr) + "\" -";
}

std::string CFLACDecoder::BuildCommandLine(TranscodeJob* job) {
    // Raw flac output carries no byte order or sign, so both are fixed here.
    return Tool("audioenc.flac.path") + " --silent --force-raw-format --endian=little --sign=signed -d -c" +
           SkipOption(job) + " \"" + GetSourcePath(job ? job->task : nullptr) + "\"";
}

std::string CWavPackDecoder::BuildCommandLine(TranscodeJob* job) {
    // This wvunpack writes to its standard output only when told "-o -".
    return Tool("audioenc.wavpack.decoderPath") + " -q -r" + SkipOption(job) + " \"" +
           GetSourcePath(job ? job->task : nullptr) + "\" -o -";
}
