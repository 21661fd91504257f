// What the decoder sources' unit tests share: the source fixture under their
// suite's name, the checks on the command lines the sources build, and pipes
// that hold what a tool would have written.
#pragma once

#include "platform/command_line.h"
#include "platform/pipe.h"
#include "tests/sources/source_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace decoder_checks {

using DecoderSources = SourceTest;

inline bool HasArgument(const std::string& line, const std::string& argument) {
    const std::vector<std::string> argv = CommandLineToArgv(line);
    return std::find(argv.begin(), argv.end(), argument) != argv.end();
}

inline bool Has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// Writes the bytes into a new pipe and returns its read end.
inline int PipeWith(const std::string& bytes) {
    PipeFds fds;
    if (OpenPipe(fds, false) != 0) return -1;
    WriteFd(fds.write, bytes.data(), bytes.size());
    CloseFd(fds.write);
    return fds.read;
}

}  // namespace decoder_checks
