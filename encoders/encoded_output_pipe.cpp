/*
 * Connects an encoder thread to a reader thread through one pipe, with a mutex guarding both
 * descriptors and the count of reads in progress. Open comes first, and EndWriting lets the reader
 * find the end.
 */
#include "encoders/encoded_output_pipe.h"

#include "platform/pipe.h"

#include <fcntl.h>

EncodedOutputPipe::~EncodedOutputPipe() {
    CloseFd(writeFd_);
    CloseFd(readFd_);
}

bool EncodedOutputPipe::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readFd_ >= 0 || writeFd_ >= 0) return false;  // one pipe per encoder
    PipeFds fds;
    if (OpenPipe(fds, false) != 0) return false;
    readFd_ = fds.read;
    writeFd_ = fds.write;
    return true;
}

int EncodedOutputPipe::WriteEnd() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeFd_;
}

int EncodedOutputPipe::DupReadEnd() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The duplicate stays usable after Read closes readFd_, and the caller has to close it.
    return readFd_ >= 0 ? fcntl(readFd_, F_DUPFD_CLOEXEC, 0) : -1;
}

int EncodedOutputPipe::Read(void* buffer, int size) {
    int fd;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (readFd_ < 0 || size <= 0) return -1;
        fd = readFd_;
        ++readsInProgress_;
    }
    // The lock is released during this read. Holding it would block EndWriting, and a reader
    // waiting on an empty pipe would never see the end.
    const ssize_t got = ReadFd(fd, buffer, static_cast<size_t>(size));
    std::lock_guard<std::mutex> lock(mutex_);
    // At the end the read end goes, once no other read still uses its number.
    if (--readsInProgress_ == 0 && got <= 0 && writeFd_ < 0) CloseFd(readFd_);
    return got > 0 ? static_cast<int>(got) : -1;
}

void EncodedOutputPipe::EndWriting() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseFd(writeFd_);
}
