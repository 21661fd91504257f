/*
 * Finds the folder for user data files and joins file names to it. The first successful lookup is
 * stored in one shared record behind a mutex, and later calls only append to it. The preference is
 * consulted first, then the standard folder; if neither gives a folder, the bare file name is
 * returned and the next call looks again.
 */
#include "gui/data_path.h"

#include "core/prefs/pref_access.h"
#include "gui/startup_state.h"
#include "kzcommon/file_utils.h"
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

// A folder named by an environment variable is taken up to this length.
constexpr size_t kMaxEnvFolder = 259;

struct DataFolder {
    std::mutex mutex;
    std::optional<std::string> kept;
    std::optional<std::string> prefsPath;
};

DataFolder& Folder() {
    static DataFolder folder;
    return folder;
}

bool IsPath(const std::string& text) { return text[0] == '/' || (text.size() > 1 && text[1] == ':'); }

// The folder must not be empty, since back() is read; GetDataPath passes only non-empty settings
// or variable values.
std::string WithSeparator(std::string folder) {
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The standard place, made when missing; empty when there is no home to put it in.
std::string StandardFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if ((!config || !*config) && (!home || !*home)) return "";
    // The last character comes off so that the edition can follow the folder name directly; the
    // slash goes back on at the end.
    std::string folder = UserConfigFolder();
    folder.pop_back();
    const std::string& edition = TheStartup().editionName;
    if (!edition.empty()) folder += "-" + edition;
    if (MakeDir(folder.c_str()) != 0 || !IsDirectory(folder.c_str())) return "";
    return folder + "/";
}

}  // namespace

std::string GetDataPath(const char* fileName) {
    DataFolder& f = Folder();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.kept) return *f.kept + fileName;
    std::string setting = GetPrefString("overall.ui.dataDir");
    if (setting == ".") return fileName;
    if (!setting.empty()) {
        if (!IsPath(setting)) {
            // When no such variable is set, the setting's own text serves as the folder: "data"
            // gives "data/prefs.xml".
            const char* value = std::getenv(setting.c_str());
            if (value && *value) setting = std::string(value).substr(0, kMaxEnvFolder);
        }
        f.kept = WithSeparator(setting);
        return *f.kept + fileName;
    }
    std::string standard = StandardFolder();
    if (standard.empty()) return fileName;
    f.kept = standard;
    return *f.kept + fileName;
}

const std::string& UserPrefsPath() {
    DataFolder& f = Folder();
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        if (f.prefsPath) return *f.prefsPath;
    }
    // Called with the lock released, because GetDataPath takes the same non-recursive mutex.
    // Another thread may store a path meanwhile, so the field is tested again below and the first
    // stored path wins.
    std::string path = GetDataPath("prefs.xml");
    std::lock_guard<std::mutex> lock(f.mutex);
    if (!f.prefsPath) f.prefsPath = path;
    return *f.prefsPath;
}

void ForgetDataFolder() {
    DataFolder& f = Folder();
    std::lock_guard<std::mutex> lock(f.mutex);
    // This destroys the string that UserPrefsPath handed out by reference, so callers must not
    // hold on to that reference across this call.
    f.kept.reset();
    f.prefsPath.reset();
}
