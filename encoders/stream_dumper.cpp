/*
 * Prepare fills a command template that has the player dump the source's video undecoded, and Open
 * leaves the start to the base class. The file extension follows the format of the task's first
 * video stream.
 */
#include "encoders/stream_dumper.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task.h"
#include "encoders/command_encoder.h"

#include <strings.h>

CVideoStreamDumper::CVideoStreamDumper() {
    framing = kFramingY4m;
    extension = "264";
}

const char* CVideoStreamDumper::GetExtension() {
    const Task* task = job_ ? job_->task : nullptr;
    const char* format = task && !task->videoStreams.empty() ? task->videoStreams.front().format.get() : nullptr;
    extension = format && strcasecmp(format, "xvid") == 0 ? "m4v" : "264";
    return extension.c_str();
}

bool CVideoStreamDumper::Prepare(TranscodeJob* job) {
    // A dump has nothing to gain from a second pass, so multi-pass jobs are refused.
    if (!job || job->passes > 1 || job->pass > 1) return false;
    commandTemplate = QuotedValue(GetPrefString("videosrc.mplayer.path")) + " \"$(SourceFile)\"" +
                      (TheEngineState().quiet ? " -really-quiet" : " -quiet") +
                      " -vo null -vc null -dumpvideo -dumpfile \"$(DestFile)\"";
    return true;
}

bool CVideoStreamDumper::Open(TranscodeJob* job) {
    if (!CVideoEncoder::Open(job)) return false;
    // Set after the base class's Open, so this value is the one that stays.
    readsConsole = false;
    return true;
}
