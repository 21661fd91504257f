// Where the header readers take their bytes from: a source's pipe read, a
// file, or memory. Pipes deliver in pieces, so headers are gathered, never
// taken from a single read.
#pragma once

#include <functional>

// Reads up to bytes into buffer: the count read, 0 at the end, negative on failure.
using ByteReader = std::function<int(void* buffer, int bytes)>;

// Reads until bytes have arrived or the reader ends or fails; the count gathered.
int ReadFully(const ByteReader& read, void* buffer, int bytes);
