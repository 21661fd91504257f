/*
 * Clears the temporary folder of files left by processes that have ended.
 * RemoveLeftoversOfEndedRuns takes the owner's process id from each file name and passes over live
 * owners and anything but the user's own regular files. A temporary file is then removed directly,
 * while a record goes to RemoveRecorded, which first removes the unfinished outputs it lists.
 */
#include "core/output/leftover_files.h"

#include "core/files/file_moves.h"
#include "core/job/unfinished_outputs.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kTempStems[] = {"kztemp", "kzpass"};
constexpr size_t kDigestDigits = 12;
// A record lists a few names; anything longer is not one of ours.
constexpr long long kLongestRecord = 64 * 1024;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A regular file of this user's: what a run of ours made.
bool IsOwnRegularFile(const std::string& path) {
    struct stat st{};
    // lstat looks at a symbolic link itself, so a link is refused even when it leads to a regular
    // file.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Without a slash rfind gives npos, which plus 1 is 0, so the whole text is the name.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Removes the unfinished files a record of that process lists, then the record.
int RemoveRecorded(const std::string& record, long pid) {
    int removed = 0;
    std::string text;
    if (GetFileBytes(record.c_str()) <= kLongestRecord && LoadTextFile(record.c_str(), text) >= 0) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline still counts.
            if (end == std::string::npos) end = text.size();
            const std::string path = text.substr(start, end - start);
            start = end + 1;
            // A listed path is not enough by itself: its name must carry the same process id as
            // the record, and it must be this user's regular file.
            if (UnfinishedNameOwner(FileNameOf(path)) == pid && IsOwnRegularFile(path) &&
                RemoveRegularFile(path, 0) == 0)
                ++removed;
        }
    }
    // The record goes even when it was too long or could not be loaded, and it counts as one file.
    return removed + (RemoveRegularFile(record, 0) == 0 ? 1 : 0);
}

}  // namespace

long TempNameOwner(std::string_view fileName) {
    for (std::string_view stem : kTempStems) {
        if (!fileName.starts_with(stem)) continue;
        // The process id runs straight into the digest: the hexadecimal run's last 12 are the digest.
        const std::string_view rest = fileName.substr(stem.size());
        size_t end = 0;
        while (end < rest.size() && IsHexDigit(rest[end])) ++end;
        // In "kztemp12340123456789ab.aac" the run is 16 digits long: the last 12 are the digest
        // and the first 4 give process 1234. A run of 12 or fewer leaves no room for an id.
        if (end <= kDigestDigits || (end < rest.size() && rest[end] != '.' && rest[end] != '_' && rest[end] != '-'))
            return -1;
        long long pid = 0;
        if (!ParseWholeInt(rest.substr(0, end - kDigestDigits), pid) || pid <= 0) return -1;
        return static_cast<long>(pid);
    }
    return -1;
}

// Signal 0 only tests for the process. Ids of 0 and below are excluded because kill takes them as
// process groups.
bool ProcessExists(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

int RemoveLeftoversOfEndedRuns(const std::string& tempFolder) {
    if (tempFolder.empty()) return 0;
    // Names are collected first, so that removing files does not disturb the directory walk. A
    // listing error ends the walk, and the names found so far are still handled.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(tempFolder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    const std::string folder = tempFolder.back() == '/' ? tempFolder : tempFolder + "/";
    int removed = 0;
    for (const std::string& name : names) {
        const long recordOwner = UnfinishedRecordOwner(name);
        const long owner = recordOwner > 0 ? recordOwner : TempNameOwner(name);
        const std::string path = folder + name;
        // An id that the system has since given to another process counts as live, so such files
        // stay until a later call.
        if (owner <= 0 || owner == ::getpid() || ProcessExists(owner) || !IsOwnRegularFile(path)) continue;
        if (recordOwner > 0) removed += RemoveRecorded(path, owner);
        else removed += RemoveRegularFile(path, 0) == 0 ? 1 : 0;
    }
    return removed;
}
