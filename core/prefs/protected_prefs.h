// Preferences that decide which program runs or what its command line holds.
// Network clients and downloaded documents (drop-box definitions, feeds,
// streaming query variables) must never set them; the local user may.
#pragma once

// True for a key that names where a program or library is found (".path",
// "path10bit", "decoderPath", ...), a command line ("audioenc.cli.command")
// or free-text tool options ("*.options"); case-insensitive.
bool IsProtectedPrefKey(const char* key);
