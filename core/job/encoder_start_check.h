// What the encoders' start checks share. Data flows to an encoder while its
// check runs, so a short input can be encoded within the check: a tool that
// ends then has passed only when it ended well after taking all its input.
#pragma once

#include <cstdint>

class CChildProcess;

// How long a started encoder must keep running (or have ended well on its whole input).
constexpr int kEncoderStartCheckMs = 250;

// Called as the program ends the tool's input (writeFd, our end of its input
// pipe): whether the tool took all of it. Until deadline at most, waits while
// the pipe still holds bytes and the tool runs. False only when the tool ended
// leaving bytes unread; true when the pipe emptied or the tool still runs.
bool EncoderTookInput(CChildProcess& process, int writeFd, int64_t deadline);
