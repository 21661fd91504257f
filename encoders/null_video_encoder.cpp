/*
 * Reports every write as taken in full, touching no data.
 */
#include "encoders/null_video_encoder.h"

int CNullVideoEncoder::WriteVideo(const void*, int length) { return length; }

int CNullVideoEncoder::WriteAudio(const void*, int length) { return length; }
