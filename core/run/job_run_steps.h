// The steps that the video, audio and streaming runs share: the status text
// of a run, opening the sources of the job's tracks, checking and starting an
// audio encoder on its output, and the output format of the video. A failure
// records its TaskError and logs its message with a popup.
#pragma once

struct Task;
struct TranscodeJob;
class CAudioEncoder;

// The status text of a starting run: "benchmarking" or "streaming" in those
// task modes, else the given text, except in the test phase.
void ShowRunStatus(const Task& task, const char* text);

// Makes, prepares and opens one source of that type per track, up to count,
// into the job's audioSources; audioTracks becomes the number opened. False
// when one did not open (TaskError::AudioSource, "SOURCE_FAIL").
bool OpenJobAudioSources(TranscodeJob& job, int type, int count);
// The encoder takes the job's sample rate and settings (else TaskError::AudioFormat).
bool PrepareJobAudioEncoder(TranscodeJob& job, CAudioEncoder* encoder);
// Starts audio encoder j on its output file (the "DestFileAudio" of track j)
// with its command template expanded. False when it did not start
// (TaskError::AudioEncoder, "ERROR_LOADING").
bool OpenJobAudioOutput(TranscodeJob& job, int j);
// The format the encoder is told and the decode thread lays frames out in,
// from the opened video source (and the sources stacked behind it).
void SetJobOutputFormat(TranscodeJob& job);
