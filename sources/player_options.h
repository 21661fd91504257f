// Option builders for the MPlayer-family decoders: the decoding options, the
// audio and video filter chains, and the crop and border rectangles that the
// video encoders, the script generator and the image-sequence source share.
//
// They read the task, its running job and the preference tree, keep no state
// and may run on any thread. Every result is empty or begins with a blank, so
// callers concatenate them. Paths and texts from preferences go in as single
// arguments (QuoteArgument); the free option texts go in as the user wrote them.
#pragma once

#include <cstdint>
#include <string>

struct Task;
struct AudioStreamInfo;
struct VideoStreamInfo;

// x, y, width, height; all four 0 means none.
struct CropRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool IsNone() const { return x == 0 && y == 0 && width == 0 && height == 0; }
};

// The output picture the caller works out for the task: its size after
// scaling and aspect adjustment (Task::GetOutputSize) and its frame rate
// (GetFrameRateValue, GetFrameRateText).
struct OutputPicture {
    int32_t width = 0;
    int32_t height = 0;
    float frameRate = 0.0f;
    std::string frameRateText;
};

// The crop and border rectangles for the task's first video stream. False,
// with both rectangles untouched, without a video description, with a stream
// or output size of 0.
bool ComputeCropExpand(const Task& task, const OutputPicture& output, CropRect& crop, CropRect& expand);

// The ",crop=..." and ",expand=..." items of an MPlayer -vf list.
std::string BuildCropExpandFilter(const Task& task, const OutputPicture& output);

// Appends the demultiplexer hint for the task's file type; mencoderVideo for
// MEncoder decoding the video, which needs its lavf demuxer for some types.
void AppendDemuxerOption(const Task& task, std::string& text, bool mencoderVideo = false);

// The -af chain for one audio track (none: ""). gainPrePass marks the
// loudness-measuring pass of a normalised encode, which must hear the track
// without the gains it is about to measure.
std::string BuildAudioFilterOptions(const Task& task, const AudioStreamInfo* track, bool gainPrePass);

// The -vf-add chain. extraFilters (may be null) goes last but for -sws; for
// MEncoder with a colour space of 0 or more the frames are converted to it.
std::string BuildVideoFilterOptions(const Task& task, const OutputPicture& output, const char* extraFilters,
                                    bool forMEncoder, int colorSpace);

// The decoding options: free options, channels, raw input, start, disc,
// chapter, subtitles, streams and aspect.
std::string BuildInputOptions(const Task& task, const OutputPicture& output, const VideoStreamInfo* video,
                              const AudioStreamInfo* audio, bool forMEncoder);
