/*
 * Turns two numeric choices into something concrete: an encoder type into a newly made encoder
 * object, and a container id into a file extension. The two functions share no state and do not
 * call each other. CreateVideoEncoder logs and returns null for a type without a case, so a caller
 * must test the result. GetContainerExtension has an answer for any number, because its second
 * switch, on the video codec preference, ends in a default.
 */
#include "encoders/video_encoder_factory.h"

#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "encoders/amv_encoder.h"
#include "encoders/cuda_encoder.h"
#include "encoders/dirac_encoder.h"
#include "encoders/ffmpeg_encoder.h"
#include "encoders/frame_dumper.h"
#include "encoders/image_seq_encoder.h"
#include "encoders/intel_encoder.h"
#include "encoders/jm_encoder.h"
#include "encoders/null_video_encoder.h"
#include "encoders/stream_dumper.h"
#include "encoders/theora_encoder.h"
#include "encoders/vpx_encoder.h"
#include "encoders/wm_encoder.h"
#include "encoders/x264_encoder.h"
#include "encoders/xvid_encoder.h"
#include "kzcommon/value_utils.h"

// The caller owns the result. A new encoder family needs a case here; until it has one, its type
// ends at the log line and the null pointer.
std::unique_ptr<CVideoEncoder> CreateVideoEncoder(int32_t type) {
    switch (type) {
        case VideoEncoderX264: return std::make_unique<CX264>();
        case VideoEncoderCuda: return std::make_unique<CCudaEnc>();
        case VideoEncoderIntel: return std::make_unique<CIntelEnc>();
        case VideoEncoderJm: return std::make_unique<CJMEnc>();
        case VideoEncoderVpx: return std::make_unique<CVPXEnc>();
        case VideoEncoderFFmpeg: return std::make_unique<CFFmpeg>();
        case VideoEncoderAmv: return std::make_unique<CAMVEncoder>();
        case VideoEncoderTheora: return std::make_unique<CTheoraEncoder>();
        case VideoEncoderWindowsMedia: return std::make_unique<CWMEnc>();
        case VideoEncoderXvid: return std::make_unique<CXvid>();
        case VideoEncoderDirac: return std::make_unique<CDirac>();
        case VideoEncoderImageSequence: return std::make_unique<CImageSeqEncoder>();
        case VideoEncoderStreamDumper: return std::make_unique<CVideoStreamDumper>();
        case VideoEncoderFrameDumper: return std::make_unique<CVideoFrameDumper>();
        case VideoEncoderNull: return std::make_unique<CNullVideoEncoder>();
        default: break;
    }
    Logger log("VideoEnc");
    log.Log("No video encoder of type " + FormatInt(type) + " is available");
    return nullptr;
}

// The result has no leading dot. audioOnly matters for MP4, Matroska and ASF alone: Matroska then
// gives "mka" instead of "mkv", while MOV stays "mov".
std::string GetContainerExtension(int32_t containerId, bool audioOnly) {
    switch (containerId) {
        case ContainerAvi: return "avi";
        case ContainerMp4: return audioOnly ? "m4a" : "mp4";
        case ContainerM4v: return "m4v";
        case ContainerMatroska: return audioOnly ? "mka" : "mkv";
        case ContainerMpeg1:
        case ContainerMpeg2Ps: return "mpg";
        case ContainerMpegTs: return "ts";
        case ContainerFlv: return "flv";
        case ContainerF4v: return "f4v";
        case ContainerAsf: return audioOnly ? "wma" : "wmv";
        case Container3gp: return "3gp";
        case Container3g2: return "3g2";
        case ContainerMov: return "mov";
        case ContainerOgg: return "ogg";
        case ContainerWebm: return "webm";
        case ContainerMjpeg: return "mjpeg";
        case ContainerRealMedia: return "rm";
        case ContainerDv: return "dv";
        case ContainerNut: return "nut";
        // Any id without a case goes on to the codec preference, where audioOnly no longer plays a
        // part.
        default: break;
    }
    // The two switches can differ for related formats: the ASF container gives "wmv", but a VC-1
    // preference without a container gives "asf".
    switch (GetPrefInt("overall.video.format")) {
        case VideoCodecH264: return "264";
        case VideoCodecVp8: return "webm";
        case VideoCodecMpeg1: return "m1v";
        case VideoCodecMpeg2: return "m2v";
        case VideoCodecFlash: return "flv";
        case VideoCodecTheora: return "ogg";
        case VideoCodecWmv1:
        case VideoCodecWmv2:
        case VideoCodecVc1: return "asf";
        case VideoCodecDirac: return "drc";
        case VideoCodecRealVideo: return "rm";
        case VideoCodecH263: return "3gp";
        case VideoCodecRaw: return "yuv";
        default: return "avi";
    }
}
