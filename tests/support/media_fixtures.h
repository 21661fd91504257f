// Tiny media clips made at test time with ffmpeg's lavfi sources.
#pragma once

#include <string>

struct ClipSpec {
    bool video = true;
    bool audio = false;
    int width = 160;
    int height = 120;
    int frameRate = 25;
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 2.0;
    std::string container = "mkv";  // the file's extension, which picks the muxer
    std::string videoCodec;         // empty: the container's default
    std::string audioCodec;
};

// Makes the clip in folder; its path, or "" when ffmpeg failed.
std::string MakeClip(const std::string& folder, const std::string& name, const ClipSpec& spec);

struct ClipFacts {
    int videoStreams = 0;
    int audioStreams = 0;
    int width = 0;
    int height = 0;
    double seconds = 0;
};

// What ffprobe reads from a file; all zero when it cannot read it.
ClipFacts ProbeClip(const std::string& path);

// ffprobe's count of the decoded frames of the first video stream; -1 when it cannot read the file.
int ProbeFrameCount(const std::string& path);
// ffprobe's count of the decoded samples (per channel) of the first audio stream; -1 likewise.
long long ProbeSampleCount(const std::string& path);
