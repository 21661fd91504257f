/*
 * Decodes a task's audio by running mencoder as a child process that sends bare samples into a
 * pipe. Since no header arrives, the format is worked out from the option text while the command
 * line is built, and the same numbers are then forced on the tool. Open therefore builds the line
 * before it can judge the format and start the process, and ReadHeader merely waits for the first
 * bytes. The read end in audioDescriptor and the process object live from Open until Close.
 */
#include "sources/mencoder_audio_source.h"

#include "core/tools/child_process.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

#include <string_view>

namespace {

// The number after the last of the patterns in text, or fallback.
int LastNumberAfter(std::string_view text, std::initializer_list<std::string_view> patterns, int fallback) {
    // The rightmost match wins whichever pattern it belongs to: " -srate 48000" followed later by
    // "resample=44100" gives 44100. A number of 0 or less counts as absent and gives the fallback.
    size_t best = std::string_view::npos;
    size_t length = 0;
    for (std::string_view pattern : patterns) {
        const size_t at = text.rfind(pattern);
        if (at != std::string_view::npos && (best == std::string_view::npos || at > best)) {
            best = at;
            length = pattern.size();
        }
    }
    if (best == std::string_view::npos) return fallback;
    const int value = ParseLeadingInt(text.substr(best + length), 0);
    return value > 0 ? value : fallback;
}

}  // namespace

std::string CMEncoderAudioSource::BuildCommandLine(TranscodeJob* job, int writeFd) {
    Task* task = job ? job->task : nullptr;
    const AudioStreamInfo* track = task ? task->SelectAudioTrack(job->currentAudioTrack) : nullptr;
    std::string options;
    if (task) {
        options += BuildInputOptions(*task, OutputPicture(), nullptr, track, true);
        options += BuildAudioFilterOptions(*task, track, false);
    }
    // What the chain leaves: the last channel count and rate it names, else the track's own.
    const int channels = LastNumberAfter(options, {" -channels ", "channels=", "pan="}, track ? track->channels : 0);
    const int rate = LastNumberAfter(options, {" -srate ", "resample="}, track ? track->sampleRate : 0);
    InitWavHeader(header, rate, channels, 16, 0);
    // A rate of 0 is the mark that Open and ReadHeader test, so an unknown channel count has to
    // clear the rate as well.
    if (rate <= 0 || channels <= 0) header.sampleRate = 0;

    std::string line = QuotedToolPath("videosrc.mencoder.path") + " -quiet -oac pcm -ovc frameno -of rawaudio";
    line += options;
    if (rate > 0 && channels > 0)
        line += " -af-add channels=" + FormatInt(channels) + ",format=s16le -srate " + FormatInt(rate);
    line += " -o /dev/fd/" + FormatInt(writeFd);
    line += feed ? " -" : " \"" + GetSourcePath(task) + "\"";
    end = kNoAudioEnd;
    return line;
}

bool CMEncoderAudioSource::Open(TranscodeJob* job) {
    if (audioDescriptor > 0) return true;
    int readFd = -1, writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) return false;
    CreateProcessObject(feed ? static_cast<uint32_t>(PipeStdin) : static_cast<uint32_t>(NoStdHandles));
    // Stored before the start can fail, so that Close finds the read end.
    audioDescriptor = readFd;
    const std::string line = BuildCommandLine(job, writeFd);
    // Without a probed track the samples could not be described.
    if (header.sampleRate == 0 || !StartDecoder(*process, StartWay::Run, line, writeFd, readFd, kStartCheckMs)) {
        // When the header test fails, StartDecoder has not run, so the write end is still open
        // here.
        CloseFd(writeFd);
        Close();
        return false;
    }
    return true;
}

bool CMEncoderAudioSource::ReadHeader(TranscodeJob*) {
    // The header was made with the command line; a tool that refused the input has sent nothing.
    return audioDescriptor > 0 && header.sampleRate != 0 && WaitForFirstBytes(audioDescriptor, kFirstBytesWaitMs);
}

void CMEncoderAudioSource::Close() {
    if (!process) return;
    CloseFd(audioDescriptor);
    DestroyProcessObject();
}
