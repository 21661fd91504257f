// Entries of .7z archives read into memory (libarchive). A reader keeps its
// last archive open, with its entry list and the entries decoded so far, so
// a page and its images from one archive are cheap after the first request.
#pragma once

#include <cstdint>

struct ArchiveReader;

ArchiveReader* NewArchiveReader();
void FreeArchiveReader(ArchiveReader* reader);
// The size of the entry with exactly that name (data points at its bytes until
// the next call on the reader), or -1. A null archive path closes the archive;
// a null entry name gives the number of entries.
int64_t ReadArchiveEntry(ArchiveReader* reader, const char* archivePath, const char* entryName,
                         const char** data);
