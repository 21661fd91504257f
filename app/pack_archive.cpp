// velq_pack_7z: packs a folder's files into a .7z archive at build time (the
// web interface's start.7z), in name order so the archive is the same each time.
//   velq_pack_7z OUTPUT.7z FOLDER
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, while a failed listing or write exits with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: velq_pack_7z OUTPUT.7z FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[2];
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be opened sets error and gives an empty loop, so the check after it
    // tells that case from an empty folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (error) {
        std::fprintf(stderr, "velq_pack_7z: cannot list %s\n", argv[2]);
        return 1;
    }
    // Directory iteration has no defined order.
    std::sort(files.begin(), files.end());
    archive* out = archive_write_new();
    archive_write_set_format_7zip(out);
    int result = archive_write_open_filename(out, argv[1]) == ARCHIVE_OK ? 0 : 1;
    for (const fs::path& file : files) {
        // After a failure the remaining files are skipped, but the archive is still closed and
        // freed below.
        if (result != 0) break;
        std::ifstream in(file, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        archive_entry* entry = archive_entry_new();
        // Names are relative to the folder with forward slashes: packing web, web/css/a.css is
        // stored as css/a.css.
        archive_entry_set_pathname(entry, fs::relative(file, folder).generic_string().c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        // A file that would not open has its fail bit set without end-of-file, and stops the run
        // instead of being packed as empty.
        if (!in.good() && !in.eof()) result = 1;
        else if (archive_write_header(out, entry) != ARCHIVE_OK) result = 1;
        else if (!content.empty() && archive_write_data(out, content.data(), content.size()) < 0) result = 1;
        archive_entry_free(entry);
    }
    // The 7z writer puts out its headers at close, so an error can first appear here.
    if (archive_write_close(out) != ARCHIVE_OK) result = 1;
    archive_write_free(out);
    if (result != 0) std::fprintf(stderr, "velq_pack_7z: cannot write %s\n", argv[1]);
    return result;
}
