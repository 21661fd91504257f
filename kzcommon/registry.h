// ReadRegKey: the system registry's stand-in, a small text file in the user's
// configuration folder ("registry"), one value a line: key TAB name TAB value.
#pragma once

#include <cstddef>

// 0 when the value was found and copied (cut to size - 1 bytes), -1 otherwise.
int ReadRegKey(const char* key, const char* name, char* out, size_t size);
