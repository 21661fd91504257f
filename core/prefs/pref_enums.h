// The values of the enumerated preferences that choose the job's tools: each
// number is the index of its item in the preference's list, so the values
// are fixed by the definition file and stored settings and never renumbered.
#pragma once

#include <cstdint>

// "overall.video.encoder".
enum VideoEncoderType : int32_t {
    VideoEncoderX264 = 0,
    VideoEncoderCuda = 1,
    VideoEncoderIntel = 2,
    VideoEncoderJm = 3,
    VideoEncoderXvid = 4,
    VideoEncoderVpx = 5,
    VideoEncoderTheora = 6,
    VideoEncoderVfw = 7,
    VideoEncoderWindowsMedia = 8,
    // MEncoder writes the whole output itself, audio included: there is no
    // encoder object of this type.
    VideoEncoderMencoder = 9,
    VideoEncoderFFmpeg = 10,
    VideoEncoderDirac = 11,
    VideoEncoderAmv = 12,
    VideoEncoderImageSequence = 13,
    VideoEncoderStreamDumper = 14,
    VideoEncoderFrameDumper = 15,
    VideoEncoderNull = 16,
    VideoEncoderX264Remote = 18,
};

// "overall.audio.encoder".
enum AudioEncoderType : int32_t {
    AudioEncoderLame = 0,
    AudioEncoderVorbis = 1,
    AudioEncoderNeroAac = 2,
    AudioEncoderFaac = 3,
    AudioEncoderAacPlus = 4,
    AudioEncoderQuickTimeAac = 5,
    AudioEncoder3gppAacPlus = 6,
    AudioEncoderWindowsMedia = 7,
    AudioEncoderHelixMp3 = 8,
    AudioEncoderFraunhoferMp3 = 9,
    AudioEncoderMusePack = 10,
    AudioEncoderSpeex = 11,
    AudioEncoderAmr = 12,
    AudioEncoderFFmpeg = 13,
    AudioEncoderMencoder = 14,  // the MEncoder video encoder writes the audio
    AudioEncoderWavPack = 15,
    AudioEncoderFlac = 16,
    AudioEncoderApe = 17,
    AudioEncoderMp3Hd = 18,
    AudioEncoderTta = 19,
    AudioEncoderAls = 20,
    AudioEncoderOptimFrog = 21,
    AudioEncoderPcm = 22,
    AudioEncoderAdpcm = 23,
    AudioEncoderCommandLine = 24,
    AudioEncoderNone = 25,
    AudioEncoderTwoLame = 26,
    AudioEncoderOpus = 27,
};

// "overall.video.source".
enum VideoSourceType : int32_t {
    VideoSourceMencoder = 0,
    VideoSourceFFmpeg = 1,
    VideoSourceAvisynth = 2,  // through the bridge program
    VideoSourceVlc = 3,
    VideoSourceWmDecoder = 4,
    VideoSourceJm = 5,
    VideoSourceAviFile = 6,  // AviSynth through AVIFile
    VideoSourceCapture = 7,
    VideoSourceImage = 8,
    VideoSourceDefault = 9,  // a raw video file
    VideoSourceNoDecoding = 11,  // stream copy or dump: the encoder reads the input itself
    VideoSourceMplayer = 12,
};

// "overall.audio.source".
enum AudioSourceType : int32_t {
    AudioSourceDefault = 0,  // no decoder: the video source carries the audio
    AudioSourceMplayer = 1,
    AudioSourceMencoder = 2,
    AudioSourceFFmpeg = 3,
    AudioSourceWinamp = 4,
    AudioSourceAvisynth = 5,
    AudioSourceCapture = 6,
    AudioSourceLame = 7,
    AudioSourceFlac = 8,
    AudioSourceWavPack = 9,
    AudioSourceApe = 10,
    AudioSourceWaveform = 11,
    AudioSourceWaveComposer = 12,
    AudioSourceCdAudio = 13,
};

// "overall.container.format".
enum ContainerId : int32_t {
    ContainerNone = 0,
    ContainerRaw = 1,
    ContainerAvi = 2,
    ContainerMp4 = 3,
    ContainerM4v = 4,
    ContainerMatroska = 5,
    ContainerMpeg1 = 6,
    ContainerMpeg2Ps = 7,
    ContainerMpegTs = 8,
    ContainerM2ts = 9,
    ContainerFlv = 10,
    ContainerF4v = 11,
    ContainerAsf = 12,
    Container3gp = 13,
    Container3g2 = 14,
    ContainerMov = 15,
    ContainerOgg = 16,
    ContainerWebm = 17,
    ContainerMjpeg = 18,
    ContainerRealMedia = 19,
    ContainerDv = 20,
    ContainerNut = 21,
    ContainerPmp = 22,
};

// "overall.video.format".
enum VideoCodecId : int32_t {
    VideoCodecH264 = 0,
    VideoCodecVp8 = 1,
    VideoCodecXvid = 2,
    VideoCodecMpeg1 = 3,
    VideoCodecMpeg2 = 4,
    VideoCodecMpeg4 = 5,
    VideoCodecFlash = 6,
    VideoCodecTheora = 7,
    VideoCodecWmv1 = 8,
    VideoCodecWmv2 = 9,
    VideoCodecVc1 = 10,
    VideoCodecDirac = 11,
    VideoCodecRealVideo = 12,
    VideoCodecH263 = 13,
    VideoCodecH263Plus = 14,
    VideoCodecH261 = 15,
    VideoCodecMsMpeg4V2 = 16,
    VideoCodecDv = 17,
    VideoCodecMjpeg = 18,
    VideoCodecLjpeg = 19,
    VideoCodecHuffyuv = 20,
    VideoCodecSnow = 21,
    VideoCodecAmv = 22,
    VideoCodecImageSequence = 23,
    VideoCodecRaw = 24,
};

// "overall.container.external": whether and how a multiplexer is chosen.
enum MuxingMode : int32_t {
    MuxingDisabled = 0,
    MuxingChosen = 1,  // the one "overall.container.muxer" names
    MuxingAutomatic = 2,
};

// "overall.container.muxer", and the index of the engine's multiplexer objects.
enum MuxerType : int32_t {
    MuxerMp4Box = 0,
    MuxerMatroska = 1,
    MuxerTsMuxer = 2,
    MuxerMencoder = 3,
    MuxerFfmpeg = 4,
    MuxerPmp = 5,
    MuxerMp4Creator = 6,
    MuxerVcd = 7,
};
