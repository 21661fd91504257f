/*
 * Registers both creation functions in one call, the video one first.
 */
#include "core/job/encoder_factory.h"
#include "encoders/audio_encoder_families.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/video_encoder_factory.h"

void InstallEncoderFactory() { SetEncoderFactory({CreateVideoEncoder, CreateAudioEncoder}); }
