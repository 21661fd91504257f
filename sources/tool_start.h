// What the decoder-tool sources share: starting a tool that writes to a pipe
// end it inherits, the numbers and facts their command lines are made of, and
// bounded waits on their pipes.
#pragma once

#include "core/media/byte_reader.h"
#include "sources/player_options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CChildProcess;
class CVideoSource;
struct Task;

enum class StartWay { Spawn, Run };

// How long a started tool must keep running (or have ended well) to count as started.
constexpr int kStartCheckMs = 500;

// Starts the tool on line with the child's ends (those not -1) inherited, closes the
// program's copies of them, and checks the start: the tool still runs after
// waitMs, or it has already ended with success (a short input decoded within
// the wait is no failed start). Bytes waiting in one of outputs (the program's
// read ends of those pipes, left unread) prove the start at once. A failed
// start says why in *why when given.
bool StartDecoder(CChildProcess& process, StartWay way, const std::string& line, const std::vector<int*>& childEnds,
                  const std::vector<int>& outputs, int waitMs, std::string* why = nullptr);
inline bool StartDecoder(CChildProcess& process, StartWay way, const std::string& line, int& writeFd, int readFd,
                         int waitMs) {
    return StartDecoder(process, way, line, std::vector<int*>{&writeFd}, {readFd}, waitMs);
}

// Makes a video source's pipes: the read ends become its videoFd (and, with
// audio, audioFd), the write ends for the tool come back in videoWrite and
// audioWrite (-1: none). False when a pipe cannot be made; what was made
// stays with the source for its Close.
bool MakeSourcePipes(CVideoSource& source, bool audio, int& videoWrite, int& audioWrite);

// The common open of a video source's tool: a process object with flags, the
// pipes (audio too with audio), the line built for the tool's write ends
// (-1: none), the CommandLine event when announced, the start and its check.
// On failure the source is closed, its failReason set and false returned.
bool StartSourceTool(CVideoSource& source, uint32_t flags, bool audio, StartWay way, bool announce,
                     const std::function<std::string(int videoWrite, int audioWrite)>& buildLine);

// Job milliseconds as seconds on a command line: single precision, at most
// six significant digits (12.5, 3723.5).
std::string CommandSeconds(int32_t milliseconds);

// A preference's tool path in double quotes, as a command line begins.
std::string QuotedToolPath(const char* key);

// A task is joined to the next one of the queue when both have the same
// group number, other than 0.
bool TaskIsJoined(const Task* task);
// Whether a source path is the task's join group as JoinTaskPaths gives it
// with this separator (not a single extracted or extra file).
bool IsJoinList(const Task* task, const std::string& path, const char* separator);
// FFmpeg takes a second bare path for an output file, which "-y" would
// overwrite, and plays several inputs only through its concat filter: the
// filter over the first stream of the kind ('a' or 'v') of each input of the
// task's join group; "" when the task is not joined.
std::string FFmpegJoinFilter(const Task* task, char kind);

// The output picture of the task: its size (Task::GetOutputSize) and rate.
OutputPicture TaskOutputPicture(const Task* task);

// Reads from a pipe end for the header readers.
ByteReader DescriptorReader(int fd);

// True when fd has data (or its end) within timeoutMs. A header read first
// from one pipe of a tool that writes two waits no longer than that.
bool WaitReadable(int fd, int timeoutMs);
// True when the tool's first bytes wait on fd within timeoutMs; false when the
// pipe ends without any (the tool gave up on its input) or the time passes.
// Nothing is taken from the pipe.
bool WaitForFirstBytes(int fd, int timeoutMs);

// How long a tool that writes no header may take to deliver its first bytes.
constexpr int kFirstBytesWaitMs = 20000;
