// Data files found damaged when they are read (prefs.xml, queue.xml, presets):
// a copy of each is kept beside it as "<name>.bad" before the program writes the
// file anew, and the user is told once per file and run, in the log and by a
// message. Notices wait until the engine has a host to show them (InitEngine).
#pragma once

// Keeps the copy and tells the user, or keeps the notice for later. Only the
// first call for a path in a run does anything.
void KeepDamagedFile(const char* path);
// Tells the notices kept so far when the host can receive them.
void TellDamagedFiles();
