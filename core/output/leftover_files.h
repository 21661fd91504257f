// What runs of processes that no longer exist left in the temporary folder:
// the job's temporary streams and pass logs ("kztemp" and "kzpass" with the
// process id and 12 digits of the source's MD5, see the "TempFile" variable)
// and the records of unfinished outputs (unfinished_outputs.h), with the
// unfinished files they list. Nothing of a live process is touched, nor any
// file whose name is not one of ours, nor anything but regular files.
#pragma once

#include <string>
#include <string_view>

// The process id of a temporary or pass-log name (a file name without
// folder); -1 when it is not one.
long TempNameOwner(std::string_view fileName);
// Whether a process of that id exists (one of another user's counts).
bool ProcessExists(long pid);
// Removes the leftovers of ended processes from the folder; how many files went.
int RemoveLeftoversOfEndedRuns(const std::string& tempFolder);
