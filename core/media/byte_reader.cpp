/*
 * Repeats short reads until the buffer is full; a failure after 10 bytes still returns 10, not a
 * negative value.
 */
#include "core/media/byte_reader.h"

int ReadFully(const ByteReader& read, void* buffer, int bytes) {
    char* out = static_cast<char*>(buffer);
    int gathered = 0;
    while (gathered < bytes) {
        int n = read(out + gathered, bytes - gathered);
        if (n <= 0) break;
        gathered += n;
    }
    return gathered;
}
