/*
 * Computes digests with libavutil and spells each byte as two digits, high half first: 0x4F gives
 * "4f".
 */
#include "kzcommon/md5.h"

extern "C" {
#include <libavutil/md5.h>
}

#include <cstring>

void GetMD5(const void* data, size_t length, uint8_t digest[16]) {
    av_md5_sum(digest, static_cast<const uint8_t*>(data), length);
}

char* GetMD5String(const char* text, char out[33]) {
    uint8_t digest[16];
    // Null gives the digest of an empty text.
    GetMD5(text ? text : "", text ? std::strlen(text) : 0, digest);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    out[32] = '\0';
    return out;
}
