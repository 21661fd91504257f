// What the window side, the web server and the device plug-ins ask the core
// about the chosen encoders, formats and multiplexer and about a task's media:
// names, numbers, version texts, default bitrates and the media report.
// Each text stays valid on the calling thread until that thread's next call
// of the same function.
#pragma once

struct Task;

enum CodecKind {
    CodecKindAudioEncoder = 0,
    CodecKindVideoFormat = 2,
    CodecKindVideoEncoder = 3,
    CodecKindContainer = 5,
    CodecKindMuxer = 6,
};

// The default bitrate of the audio encoder chosen by "overall.audio.encoder"
// (kind 0) or the video encoder chosen by "overall.video.encoder" (kind 2),
// for the queue head's default streams; -1 for other kinds or when the
// encoder cannot be made.
int GetEncoderProperty(int kind);

// The item number GetCodecName names: for the encoders and the multiplexer a
// negative id asks for the one a job would choose for the task (null: for
// no particular task); for the formats the current item. -1 for none or an
// unknown kind.
int GetCodecId(int kind, int id, Task* task);
// The display name of that item: "" for none; other kinds give the previous text.
const char* GetCodecName(int kind, int id, Task* task);

// The version text of the audio encoder (kind 0) or video encoder (kind 3)
// of that type, or of the shared multiplexer of that index (kind 5, 0 to 7);
// "" when it cannot be made; other kinds give the previous text.
const char* GetCodecVersionInfo(int kind, int index);

// Kind 0: the media-information tool's report for the task (mode 0: its plain
// text; other modes fill the task). Null when the tool reports nothing, for
// kind 2 (the probe that reports nothing) and for other kinds.
const char* GetMediaInfoText(int kind, int mode, Task* task);
