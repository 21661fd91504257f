// Anonymous pipes and blocking descriptor I/O. Every descriptor made here is
// close-on-exec and numbered above the standard streams, so it reaches a
// child only when that child's start names it.
#pragma once

#include <sys/types.h>

#include <functional>

struct PipeFds {
    int read = -1;
    int write = -1;
};

// Makes a pipe; with enlarge, its buffer is grown to the system's largest
// (see EnlargePipe). 0 on success, else -errno with both ends -1.
int OpenPipe(PipeFds& fds, bool enlarge);
// Grows a pipe's buffer to /proc/sys/fs/pipe-max-size; a refusal (the
// per-user pipe budget) keeps the old size without complaint. Returns the
// buffer size the pipe has afterwards, or -1 when it cannot be read.
int EnlargePipe(int fd);
// /proc/sys/fs/pipe-max-size, read once; 1 MiB when it cannot be read.
int LargestPipeSize();

// A write to a pipe whose reader has gone must fail with EPIPE, not kill the
// program: SIGPIPE is ignored process-wide (children get it back at exec).
void IgnoreBrokenPipeSignal();

// One read, retried on EINTR: bytes read, 0 at end of stream, -1 on error (errno kept).
ssize_t ReadFd(int fd, void* buffer, size_t count);
// Writes everything, over partial writes and EINTR (and, on a non-blocking
// descriptor, a full pipe): count, or -1 on error (errno kept).
ssize_t WriteFd(int fd, const void* data, size_t count);

// What a bounded write does while its pipe stays full, asked before each wait.
enum class PipeWait {
    Wait,    // the wait counts towards the bound
    Hold,    // it does not: the reader is held on purpose (a pause)
    GiveUp,  // the write ends now
};
// Writes everything to a pipe whose reader may never read: the descriptor
// is made non-blocking (and stays so), and while the pipe is full the write
// waits for room in steps of at most 100 ms, asking between() before each,
// until stallMs have passed without the reader taking a byte. count, or -1
// with errno ETIMEDOUT (stalled), ECANCELED (given up), EPIPE (the reader
// has gone) or that of the failed write.
ssize_t WriteFdWithin(int fd, const void* data, size_t count, int stallMs, const std::function<PipeWait()>& between);
// Closes a descriptor that is >= 0 and sets it to -1.
void CloseFd(int& fd);
// fd itself when it is above 2; else a close-on-exec duplicate numbered 3 or
// above, with fd closed (-1 on failure).
int MoveAboveStdio(int fd);
