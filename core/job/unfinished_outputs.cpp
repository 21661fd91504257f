#include "core/job/unfinished_outputs.h"

#include "core/files/path_text.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kPartMark = ".part-";
constexpr std::string_view kRecordStem = "kzpart";
constexpr std::string_view kRecordExtension = ".txt";

// Every job of the process writes under names of its own, even two jobs of one final name.
std::atomic<int> nextSerial{1};

// Where the run of decimal digits from `from` ends (`from` itself without one).
size_t DigitsEnd(std::string_view text, size_t from) {
    while (from < text.size() && text[from] >= '0' && text[from] <= '9') ++from;
    return from;
}

// The process id of "PID-N" at the start of the text, with where it ends; -1 when it is not there.
long PidAndSerial(std::string_view text, size_t* end) {
    const size_t pidEnd = DigitsEnd(text, 0);
    if (pidEnd == 0 || pidEnd >= text.size() || text[pidEnd] != '-') return -1;
    *end = DigitsEnd(text, pidEnd + 1);
    long long pid = 0;
    if (*end == pidEnd + 1 || !ParseWholeInt(text.substr(0, pidEnd), pid) || pid <= 0) return -1;
    return static_cast<long>(pid);
}

// Relative names are kept as the process sees them now: a later start may run elsewhere.
std::string AbsoluteName(const std::string& name) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.string();
}

}  // namespace

std::string UnfinishedName(const std::string& finalName, long pid, int serial) {
    const size_t nameStart = NameStart(finalName);
    const size_t stemEnd = ExtensionStart(finalName);
    return finalName.substr(0, nameStart) + "." + finalName.substr(nameStart, stemEnd - nameStart) +
           std::string(kPartMark) + FormatInt(pid) + "-" + FormatInt(serial) + finalName.substr(stemEnd);
}

long UnfinishedNameOwner(std::string_view fileName) {
    const size_t mark = fileName.rfind(kPartMark);
    if (!fileName.starts_with('.') || mark == std::string_view::npos || mark < 1) return -1;
    std::string_view rest = fileName.substr(mark + kPartMark.size());
    size_t end = 0;
    const long pid = PidAndSerial(rest, &end);
    if (pid < 0) return -1;
    rest.remove_prefix(end);
    // Nothing but the extension may follow.
    const bool extensionOnly = rest.empty() || (rest[0] == '.' && rest.find('.', 1) == std::string_view::npos);
    return extensionOnly ? pid : -1;
}

std::string UnfinishedRecordName(long pid, int serial) {
    return std::string(kRecordStem) + FormatInt(pid) + "-" + FormatInt(serial) + std::string(kRecordExtension);
}

long UnfinishedRecordOwner(std::string_view fileName) {
    if (!fileName.starts_with(kRecordStem)) return -1;
    size_t end = 0;
    return PidAndSerial(fileName.substr(kRecordStem.size()), &end);
}

void UnfinishedOutputs::Begin(const std::string& recordFolder) {
    std::lock_guard<std::mutex> lock(mutex_);
    begun_ = true;
    serial_ = nextSerial++;
    names_.clear();
    record_ = recordFolder.empty() ? std::string() : recordFolder + UnfinishedRecordName(::getpid(), serial_);
}

std::string UnfinishedOutputs::NameFor(const std::string& finalName) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!begun_ || finalName.empty()) return finalName;
    for (const NamePair& pair : names_)
        if (pair.second == finalName) return pair.first;
    names_.emplace_back(UnfinishedName(finalName, ::getpid(), serial_), finalName);
    // Listed before any tool is given the name, so no file of it can exist unlisted.
    SaveRecord();
    return names_.back().first;
}

std::string UnfinishedOutputs::FinalNameOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const NamePair& pair : names_)
        if (pair.first == name) return pair.second;
    return name;
}

std::vector<UnfinishedOutputs::NamePair> UnfinishedOutputs::Names() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

void UnfinishedOutputs::End() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!begun_) return;
    begun_ = false;
    if (!record_.empty() && !names_.empty()) RemoveFile(record_.c_str(), 0);
}

void UnfinishedOutputs::SaveRecord() {
    if (record_.empty()) return;
    std::string text;
    for (const NamePair& pair : names_) text += AbsoluteName(pair.first) + "\n";
    SaveTextFile(record_.c_str(), text);
}
