// The pipe through which an in-process encoder hands its output back to a
// reader (output "-", the streaming server) instead of writing a file. The
// encoder writes into one end while another thread reads the other. Ending
// the writing never cuts the reader short: it drains what is left, then sees
// the end, and the read end is closed once a read has seen it (or with the pipe).
#pragma once

#include <mutex>

class EncodedOutputPipe {
public:
    EncodedOutputPipe() = default;
    ~EncodedOutputPipe();
    EncodedOutputPipe(const EncodedOutputPipe&) = delete;
    EncodedOutputPipe& operator=(const EncodedOutputPipe&) = delete;

    // A new pipe (close-on-exec, never inherited); false when none can be made or one is open.
    bool Open();
    // The end the encoder writes to; -1 once writing has ended.
    int WriteEnd() const;
    // A descriptor of the caller's own on the read end, for a reader that polls; -1 without a pipe.
    int DupReadEnd() const;
    // One blocking read: the bytes read, or -1 at the end of the output or on an error.
    int Read(void* buffer, int size);
    // No more output: a reader gets what is still in the pipe, then the end.
    void EndWriting();

private:
    mutable std::mutex mutex_;
    int readFd_ = -1;
    int writeFd_ = -1;
    int readsInProgress_ = 0;
};
