// Writes .7z archives for the server tests with libarchive.
#pragma once

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

using SevenZipEntries = std::vector<std::pair<std::string, std::string>>;  // a name ending in '/' is a folder

// Writes the entries in order into a new archive at the path, each as a header followed by its
// bytes; folders and empty files get no data.
inline void Write7z(const std::string& path, const SevenZipEntries& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(a, path.c_str()));
    for (const auto& [name, content] : entries) {
        archive_entry* e = archive_entry_new();
        // Names must not be empty, as back() needs a character. "sub/" is stored as the folder
        // "sub".
        bool folder = name.back() == '/';
        archive_entry_set_pathname(e, folder ? name.substr(0, name.size() - 1).c_str() : name.c_str());
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be set before the header is written, because libarchive takes the
        // entry's length from it.
        archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
        ASSERT_EQ(ARCHIVE_OK, archive_write_header(a, e));
        if (!content.empty()) archive_write_data(a, content.data(), content.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}
