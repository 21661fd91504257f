// Playing a file in a player outside the program: the one named by
// "overall.preview.extPlayerPath", or the desktop's own (xdg-open).
#pragma once

#include "platform/subprocess.h"

#include <string>

// Starts the player with the file as its one argument, without a shell; the
// player stays when the program ends. 0 when it started, -1 when it did not.
int OpenInExternalPlayer(const std::string& file);
// Starts that program the same way: its process id, or -1 when it did not start.
int StartDetachedPlayer(const std::string& program, const std::string& file);
// Starts a program that runs on after the program ends, reaped when it ends:
// its process id, or -1 when it did not start.
int StartDetachedProgram(SubprocessSpec spec);
