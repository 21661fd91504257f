// Whether a file can be loaded as a preset, checked before anything is reverted.
#pragma once

// True when the file exists, parses to its end and its root element is the
// preference tree's (a value file of this program).
bool IsLoadablePreset(const char* path);
