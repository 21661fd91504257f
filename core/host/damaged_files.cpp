/*
 * Copies a damaged file aside, queues a notice about it and reports the queue once a host callback
 * is set. KeepDamagedFile fills the queue and then calls TellDamagedFiles, which can also be
 * called alone later to deliver what had to wait.
 */
#include "core/host/damaged_files.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/host/one_arg_format.h"
#include "kzcommon/file_utils.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t kNoticeLength = 8191;

struct DamageNotice {
    std::string path;
    std::string copy;
    bool kept = false;
};

std::mutex g_mutex;
std::set<std::string> g_seen;
std::vector<DamageNotice> g_notices;

// The damaged file's bytes as they are: the copy is all that is left of what could not be read.
bool CopyBeside(const std::string& path, const std::string& copy) {
    std::string bytes;
    return LoadTextFile(path.c_str(), bytes) >= 0 && SaveTextFile(copy.c_str(), bytes) == 0;
}

}  // namespace

void KeepDamagedFile(const char* path) {
    if (!path) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The path is marked before the copy is tried, so a failed copy is not tried again in this
        // run.
        if (!g_seen.insert(path).second) return;
        DamageNotice notice{path, std::string(path) + ".bad"};
        notice.kept = CopyBeside(notice.path, notice.copy);
        g_notices.push_back(std::move(notice));
    }
    // Called after the lock is released, because it takes the same non-recursive mutex.
    TellDamagedFiles();
}

void TellDamagedFiles() {
    if (!GetHostCallback()) return;
    std::vector<DamageNotice> notices;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taking the whole list under the lock gives each notice to one caller and leaves the
        // mutex free while the host is called.
        notices.swap(g_notices);
    }
    // Formatted now: the texts are loaded with the engine.
    for (const DamageNotice& notice : notices) {
        const char* key = notice.kept ? "file_damaged" : "file_damaged_not_kept";
        std::string text =
            FormatArgs(CoreStrings().GetString(key, 0, key), {notice.path.c_str(), notice.copy.c_str()}, kNoticeLength);
        Logger logger("files");
        logger.Write(text.c_str(), 1);
    }
}
