/*
 * Decodes a task's audio by running mplayer with its PCM output directed into a pipe. The tool
 * writes a WAVE header ahead of the samples, so the format is not computed here; ReadHeader takes
 * it from the pipe and must follow a successful Open. Close gives up both the read end and the
 * process, and also serves as Open's cleanup after a failed start.
 */
#include "sources/mplayer_audio_source.h"

#include "core/tools/child_process.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"
#include "platform/command_line.h"
#include "sources/disc_access.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

std::string CMplayerSource::BuildCommandLine(TranscodeJob* job, int writeFd) {
    Task* task = job ? job->task : nullptr;
    std::string line = "\"" + std::string(GetPrefString("videosrc.mplayer.path")) + "\" -quiet -nomsgcolor -nolirc -benchmark";
    if (task) {
        const AudioStreamInfo* track = task->SelectAudioTrack(job->currentAudioTrack);
        line += BuildInputOptions(*task, OutputPicture(), nullptr, track, false);
        line += BuildAudioFilterOptions(*task, track, false);
    }
    // 16-bit samples whatever the decoder gives (some of this MPlayer's decode to float);
    // the pipe is named as a file, not by a handle.
    line += " -af-add format=s16le -vo null -ao pcm:waveheader:fast:file=/dev/fd/" + FormatInt(writeFd);
    // Applies only when the job has video switched off; the preference chooses between the null
    // and dummy codec names.
    if (job && !job->videoEnabled) line += GetPrefInt("audiosrc.mplayer.bypassVideo") ? " -vc null" : " -vc dummy";
    end = kNoAudioEnd;
    std::string drive;
    int cdTrack = 0;
    if (!feed && task && task->source.get() && ParseCdTrackPath(task->source.get(), &drive, &cdTrack))
        line += " cdda://" + FormatInt(cdTrack) + " -cdrom-device " + QuoteArgument(drive);
    else
        line += feed ? " -" : " \"" + GetSourcePath(task) + "\"";
    return line;
}

bool CMplayerSource::Open(TranscodeJob* job) {
    if (audioDescriptor > 0) return true;
    int readFd = -1;
    int writeFd = -1;
    if (!CreatePipePair(&readFd, &writeFd)) return false;
    // Without the feed its standard streams are /dev/null: MPlayer reads keys from its input.
    CreateProcessObject(feed ? static_cast<uint32_t>(PipeStdin) : static_cast<uint32_t>(NoStdHandles));
    audioDescriptor = readFd;
    const std::string line = BuildCommandLine(job, writeFd);
    if (!StartDecoder(*process, StartWay::Run, line, writeFd, readFd, kStartCheckMs)) {
        Close();
        return false;
    }
    return true;
}

bool CMplayerSource::ReadHeader(TranscodeJob*) { return ReadWavHeaderFrom(audioDescriptor); }

void CMplayerSource::Close() {
    // Open creates the process object before it stores the descriptor, so without one there is
    // nothing to close.
    if (!process) return;
    CloseFd(audioDescriptor);
    DestroyProcessObject();
}
