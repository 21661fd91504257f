// Starting a decoder tool and the check that it got going.
#pragma once

class CChildProcess;

// The start check: the tool still runs after waitMs, or it has already ended
// with success (a short input decoded within the wait is no failed start).
bool DecoderStarted(CChildProcess& process, int waitMs);
