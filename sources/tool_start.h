// Starting a decoder tool and the check that it got going.
#pragma once

class CChildProcess;

// The start check: the tool still runs after a short wait, or it has already
// ended with success (a short input decoded within the wait is no failure).
bool DecoderStarted(CChildProcess& process);
