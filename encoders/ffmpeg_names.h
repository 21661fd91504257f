// FFmpeg's names for our video formats, audio formats and containers.
#pragma once

#include <cstdint>

// The encoder for a VideoCodecId ("copy" when the video is copied); null for none.
const char* GetFFmpegVideoCodec(int32_t videoFormat);
// The encoder for an audio format label, compared whole; null for none.
const char* GetFFmpegAudioCodec(const char* label);
// The muxer for a ContainerId: "rtp" when streaming by RTP, else the chosen
// "videoenc.ffmpeg.format", else by the container; null for none.
const char* GetFFmpegFormatName(int32_t containerId);
// Options the installed FFmpeg needs for an encoder it counts as experimental; empty for none.
const char* FFmpegStrictOption(const char* codec);
