/*
 * Serves the files inside .7z archives through libarchive, keeping one archive open per reader.
 * ReadArchiveEntry compares the asked path with the remembered one; on a change it closes the old
 * archive and ReadIndex walks the new one once, listing its entries and caching those that fit.
 * Later requests look in the cache, then at the last entry decoded on demand, and only then does
 * DecodeEntry walk the archive again. Nothing here locks, so calls on one reader must not overlap.
 */
#include "server/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Entries are decoded whole; these bound what one archive can make us hold.
constexpr int64_t kMaxEntryBytes = int64_t(256) << 20;
constexpr int64_t kCacheBytes = int64_t(64) << 20;

struct EntryInfo {
    std::string name;
    int64_t size = 0;
    bool folder = false;
};

}  // namespace

struct ArchiveReader {
    std::string path;
    // Owned by the reader and shared by every walk; -1 while no archive is open.
    int fd = -1;
    std::vector<EntryInfo> entries;
    std::map<std::string, std::string> decoded;  // by name, filled while the index is read
    int64_t decodedBytes = 0;
    std::string lastName;  // an entry that did not fit into the cache, decoded on demand
    std::string lastData;
};

namespace {

void CloseArchive(ArchiveReader* r) {
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    r->path.clear();
    r->entries.clear();
    r->decoded.clear();
    r->decodedBytes = 0;
    // The next archive may hold an entry of the same name, so the old bytes must not answer for
    // it.
    r->lastName.clear();
    r->lastData.clear();
}

// Both walks take names from here, so a name listed by ReadIndex compares equal in DecodeEntry.
// The result can be null when neither form is available.
const char* EntryName(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    return name ? name : archive_entry_pathname(entry);
}

archive* OpenFromStart(int fd) {
    // An earlier walk leaves the shared descriptor's offset somewhere inside the file.
    if (lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    archive* a = archive_read_new();
    if (!a) return nullptr;
    archive_read_support_format_7zip(a);
    if (archive_read_open_fd(a, fd, 65536) != ARCHIVE_OK) {
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// The entry's bytes as decoded, refusing more than the limit whatever its header says.
bool ReadData(archive* a, std::string& out) {
    out.clear();
    char block[65536];
    for (;;) {
        la_ssize_t n = archive_read_data(a, block, sizeof block);
        if (n < 0) return false;
        if (n == 0) return true;
        // Checked before appending, so the buffer never holds more than the limit.
        if (static_cast<int64_t>(out.size()) + n > kMaxEntryBytes) return false;
        out.append(block, static_cast<size_t>(n));
    }
}

// Reads the entry list, decoding the entries that fit into the cache on the way
// (in a solid archive the decoder has to pass through them anyway).
bool ReadIndex(ArchiveReader* r) {
    archive* a = OpenFromStart(r->fd);
    if (!a) return false;
    bool ok = true;
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        // A warning still delivers a usable entry; only worse results end the walk as a failure.
        if (status < ARCHIVE_WARN) {
            ok = false;
            break;
        }
        const char* name = EntryName(entry);
        EntryInfo info;
        info.name = name ? name : "";
        info.size = archive_entry_size(entry);
        info.folder = archive_entry_filetype(entry) == AE_IFDIR;
        // With 60 MiB cached, a 5 MiB entry is passed over, yet a later 3 MiB one still fits. Of
        // two entries with one name the first is kept, as in DecodeEntry.
        if (!info.folder && info.size >= 0 && r->decodedBytes + info.size <= kCacheBytes && !r->decoded.count(info.name)) {
            std::string data;
            if (!ReadData(a, data)) {
                ok = false;
                break;
            }
            r->decodedBytes += static_cast<int64_t>(data.size());
            r->decoded.emplace(info.name, std::move(data));
        }
        r->entries.push_back(std::move(info));
    }
    // This frees the decoder only; the descriptor stays open for later walks.
    archive_read_free(a);
    return ok;
}

bool DecodeEntry(ArchiveReader* r, const std::string& name) {
    archive* a = OpenFromStart(r->fd);
    if (!a) return false;
    bool found = false;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) >= ARCHIVE_WARN) {
        const char* entryName = EntryName(entry);
        if (archive_entry_filetype(entry) == AE_IFDIR || !entryName || name != entryName) continue;
        found = ReadData(a, r->lastData);
        // A failed read may leave partial bytes in lastData, so the name is cleared with it.
        r->lastName = found ? name : "";
        break;
    }
    archive_read_free(a);
    return found;
}

}  // namespace

ArchiveReader* NewArchiveReader() { return new ArchiveReader; }

void FreeArchiveReader(ArchiveReader* reader) {
    if (!reader) return;
    CloseArchive(reader);
    delete reader;
}

int64_t ReadArchiveEntry(ArchiveReader* r, const char* archivePath, const char* entryName, const char** data) {
    if (!archivePath || r->path != archivePath) {
        CloseArchive(r);
        if (!archivePath) return -1;
        r->fd = open(archivePath, O_RDONLY | O_CLOEXEC);
        if (r->fd < 0) return -1;
        if (!ReadIndex(r)) {
            CloseArchive(r);
            return -1;
        }
        // Set only after the index is complete, so a failed open is tried afresh on the next call.
        r->path = archivePath;
    }
    // Folders and repeated names count too.
    if (!entryName) return static_cast<int64_t>(r->entries.size());
    auto info = std::find_if(r->entries.begin(), r->entries.end(),
                             [entryName](const EntryInfo& e) { return !e.folder && e.name == entryName; });
    if (info == r->entries.end()) return -1;
    auto cached = r->decoded.find(info->name);
    if (cached != r->decoded.end()) {
        *data = cached->second.data();
        return static_cast<int64_t>(cached->second.size());
    }
    if (r->lastName != info->name && !DecodeEntry(r, info->name)) return -1;
    *data = r->lastData.data();
    return static_cast<int64_t>(r->lastData.size());
}
