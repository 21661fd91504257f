// MD5 digests (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

void GetMD5(const void* data, size_t length, uint8_t digest[16]);
// The 32 lower-case hexadecimal digits of the text's digest into out (33 bytes); returns out.
char* GetMD5String(const char* text, char out[33]);
