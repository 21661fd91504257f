// Preferences that decide which program runs or what its command line holds.
// Network clients and downloaded documents (drop-box definitions, feeds,
// streaming query variables) must never set them; the local user may.
#pragma once

struct PrefNode;

// True for a key that names where a program or library is found (".path",
// "path10bit", "decoderPath", ...), a command line ("audioenc.cli.command")
// or free-text tool options ("*.options"); case-insensitive.
bool IsProtectedPrefKey(const char* key);

// Keys only the local user may change: the protected ones, and files and
// folders (the log file, the streaming cache that is a document root, the
// output folder).
bool IsLocalUserOnlyPref(const PrefNode& node);
