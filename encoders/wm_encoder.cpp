/*
 * Builds the command line for a Windows Media encoder program that takes picture and sound through
 * two separate pipes. Prepare accepts single-pass jobs in colour space 0 and leaves the text in
 * commandTemplate, where the bitrate, sample rate and channel count remain placeholders. Close
 * ends this encoder first and then the chained one.
 */
#include "encoders/wm_encoder.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"

namespace {

const PrefOption kTableW[] = {
    {"overall.video.mode", "-vmode "},
    {"overall.video.quality", "-vq "},
    {"videoenc.wm.audioMode", "-amode "},
    {"overall.video.maxrate", "-peakrate "},
    {"videoenc.wm.videoBuffer", "-vbuffer "},
    {"videoenc.wm.audioBuffer", "-abuffer "},
    {nullptr, nullptr},
};

}  // namespace

CWMEnc::CWMEnc() {
    flags = VideoEncAudioPipe | VideoEncNoConsole | VideoEncAudioInOutput;
    extension = "wmv";
}

bool CWMEnc::Prepare(TranscodeJob* job) {
    // These cases fail without a reason being given, unlike the colour space below, which goes
    // through RefusePrepare.
    if (!job || job->passes > 1 || job->pass > job->passes) return false;
    if (job->colorSpace != 0) return RefusePrepare(job, "csp_incompatible");
    std::string cmd = QuotedValue(GetPrefString("videoenc.wm.path")) + " -m 2 -o \"$(DestFile)\" -vcodec " +
                      QuotedValue(GetPrefString("videoenc.wm.videoCodec")) + " -vb $(VideoBitrate)" +
                      ThePrefs().BuildOptionsSpaced(kTableW);
    // The program opens the pipes by the numbers it is given.
    if (videoFormat)
        cmd += " -fpsnum " + FormatInt(videoFormat->fpsNum) + " -fpsden " + FormatInt(videoFormat->fpsDen) + " -vi " +
               FormatInt(childVideoIn) + " -width " + FormatInt(videoFormat->width) + " -height " +
               FormatInt(videoFormat->height);
    // The sound options appear only when this encoder itself takes the sound; otherwise the
    // program is told of no audio pipe.
    if (!audioSeparate && takesAudio)
        cmd += " -acodec " + QuotedValue(GetPrefString("videoenc.wm.audioCodec")) + " -aformat " +
               QuotedValue(GetPrefString("videoenc.wm.audioFormat")) + " -ai " + FormatInt(childAudioIn) +
               " -srate $(SampleRate) -channels $(Channels)";
    commandTemplate = cmd;
    return true;
}

void CWMEnc::Close() {
    CVideoEncoder::Close();
    if (chained) chained->Close();
}
