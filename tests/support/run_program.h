// Running a program for a test: argv only, never a shell; standard output
// captured, standard error discarded unless asked for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1 when it could not run or did not exit normally
    std::string output;
};

ProgramResult RunProgram(const std::vector<std::string>& argv, bool captureStderr = false);
// True when the process is gone, or has ended and waits to be reaped by whoever adopted it.
bool ProcessGone(pid_t pid);

// True when the program is on PATH.
bool ToolAvailable(const std::string& name);

// Skips the current test when a tool is missing, naming it.
#define VELQ_REQUIRE_TOOL(name)                                              \
    do {                                                                     \
        if (!ToolAvailable(name)) GTEST_SKIP() << "needs " << (name);        \
    } while (0)
