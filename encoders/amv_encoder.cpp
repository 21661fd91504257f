/*
 * Builds the FFmpeg command line that makes an AMV file, leaving the source and destination names
 * as placeholders in the template. The constructor declares how the encoder takes its video and
 * audio; Prepare then adds the inputs, the output rate and the codecs, in that order, because
 * FFmpeg applies options to the file named after them.
 */
#include "encoders/amv_encoder.h"

#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "encoders/command_encoder.h"
#include "kzcommon/value_utils.h"

#include <cmath>

namespace {

// Divides evenly by all seven AMV frame rates, so the block size below is never rounded: 882
// samples at 25 fps, 735 at 30.
constexpr int kAmvSampleRate = 22050;

}  // namespace

int NearestAmvRate(double fps) {
    static const int kRates[] = {10, 14, 15, 18, 21, 25, 30};
    int best = kRates[0];
    // The strict comparison lets the lower rate win a tie: 12 fps is 2 away from both 10 and 14
    // and gives 10.
    for (int rate : kRates)
        if (std::fabs(rate - fps) < std::fabs(best - fps)) best = rate;
    return best;
}

CAMVEncoder::CAMVEncoder() {
    flags = VideoEncVideoOnStdin | VideoEncAudioPipe | VideoEncAudioInOutput | VideoEncNoConsole;
    framing = kFramingY4m;
    extension = "amv";
}

bool CAMVEncoder::Prepare(TranscodeJob* job) {
    if (!job || job->passes > 1 || job->pass > job->passes) return false;
    std::string cmd = QuotedValue(GetPrefString("videoenc.amv.path")) + " -nostdin -hide_banner -y";
    const bool withAudio = !audioSeparate && takesAudio;
    if (withAudio)
        cmd += " -f s16le -ar " + FormatInt(job->audioFormat.sampleRate) + " -ac " +
               FormatInt(job->audioFormat.channels) + " -i pipe:" + FormatInt(childAudioIn);
    cmd += takesVideo ? " -f yuv4mpegpipe -i -" : " -i \"$(SourceFile)\"";
    // Without a usable frame rate 25 is assumed; the denominator test also prevents a division by
    // zero.
    const double fps = videoFormat && videoFormat->fpsDen > 0
                           ? static_cast<double>(videoFormat->fpsNum) / videoFormat->fpsDen
                           : 25.0;
    const int rate = NearestAmvRate(fps);
    cmd += " -r " + FormatInt(rate) + " -vcodec amv -pix_fmt yuvj420p";
    // The muxer wants one audio block per video frame.
    if (withAudio)
        cmd += " -acodec adpcm_ima_amv -ar " + FormatInt(kAmvSampleRate) + " -ac 1 -block_size " +
               FormatInt(kAmvSampleRate / rate);
    else
        cmd += " -an";
    // The encoder counts a height that is no multiple of 16 as non-standard.
    if (videoFormat && videoFormat->height % 16 != 0) cmd += " -strict -1";
    cmd += " -f amv \"$(DestFile)\"";
    commandTemplate = cmd;
    return true;
}
