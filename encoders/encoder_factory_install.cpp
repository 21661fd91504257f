#include "core/encoder_factory.h"
#include "core/queue_loop.h"
#include "encoders/audio_encoder_families.h"
#include "encoders/demuxer.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/video_encoder_factory.h"

void InstallEncoderFactory() {
    SetEncoderFactory({CreateVideoEncoder, CreateAudioEncoder});
    SetDemuxTaskRunner(DemuxTask);
}
