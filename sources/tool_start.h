// Starting a decoder tool that writes to a pipe end it inherits.
#pragma once

#include <cstdint>
#include <string>

class CChildProcess;

enum class StartWay { Spawn, Run };

// Starts the tool on line with writeFd inherited, closes the program's copy
// of writeFd, and checks the start: the tool still runs after waitMs, or it
// has already ended with success (a short input decoded within the wait is
// no failed start).
bool StartDecoder(CChildProcess& process, StartWay way, const std::string& line, int& writeFd, int waitMs);

// Job milliseconds as seconds on a command line: single precision, at most
// six significant digits (12.5, 3723.5).
std::string CommandSeconds(int32_t milliseconds);
