// Definitions at start, presets, revert and the saved preferences file.
#include "core/files/file_types.h"
#include "core/host/logger.h"
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "kzcommon/file_utils.h"
#include "platform/paths.h"

#include <mutex>
#include <optional>
#include <variant>

// Settings that RevertPreferences carries over the reload. The null at the end stops the loop in
// LoadPresetFile, so new keys go before it.
const char* const kRevertKeepList[] = {
    "overall.ui.noWelcome", "overall.generic.ignoredBuild", "overall.generic.autoRevert",
    "overall.ui.mode",      "overall.ui.param",             "overall.ui.language",
    "overall.task.destdir", "overall.task.tempdir",         "overall.plugin.onclose",
    nullptr,
};

namespace {

// Guards only the path below. LoadPresetFile takes it while holding the tree's mutex, so code that
// holds this one must not go on to lock the tree.
std::mutex g_presetMutex;
std::string g_presetPath;

// A value kept across a preset load: the integer, the float or a copy of the text.
using KeptValue = std::variant<int64_t, float, std::optional<std::string>>;

// Text is copied because the load may replace what the node points to. A null text is kept as an
// empty optional, so that Restore can tell it from "".
KeptValue Keep(const PrefNode* node) {
    if (node->type == PrefType::Float) return LoadFloat(node);
    if (IsTextType(node->type)) {
        const char* t = LoadText(node);
        return t ? std::optional<std::string>(t) : std::nullopt;
    }
    return LoadInt(node);
}

// PrefValue carries an integer as itself but a float or a text as a pointer, so the alternative
// held in the variant decides how the value is passed on.
void Restore(Prefs& prefs, PrefNode* node, const KeptValue& kept) {
    if (const float* f = std::get_if<float>(&kept)) prefs.SetNodeValue(node, reinterpret_cast<PrefValue>(f));
    else if (const auto* t = std::get_if<std::optional<std::string>>(&kept))
        prefs.SetNodeValue(node, reinterpret_cast<PrefValue>(*t ? (*t)->c_str() : nullptr));
    else prefs.SetNodeValue(node, static_cast<PrefValue>(std::get<int64_t>(kept)));
}

// A relative name is taken from the program folder.
std::string ResolvePreset(const char* path) {
    // The two parts are joined as they are, so the folder from GetAppPath has to end with its own
    // slash.
    if (path[0] == '/') return path;
    return GetAppPath() + path;
}

}  // namespace

std::string CurrentPresetPath() {
    std::lock_guard<std::mutex> lock(g_presetMutex);
    return g_presetPath;
}

void SetCurrentPresetPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_presetMutex);
    g_presetPath = path;
}

// Keeps the listed values, loads the file over the tree and puts them back. A null path makes
// LoadValues read the definition file again, which is how a revert works. The tree's mutex is held
// throughout, so another thread that takes it cannot come between load and restore; it is
// recursive because LoadValues locks it again.
int Prefs::LoadPresetFile(const char* path, const char* const* keepList, bool log) {
    std::string file = path ? ResolvePreset(path) : std::string();
    // A missing file is turned away before a value is touched.
    if (path && !FileExist(file.c_str())) return -1;
    Logger logger("prefs");
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A key missing from the definitions is reported and skipped: the rest are still kept.
    std::vector<std::pair<PrefNode*, KeptValue>> kept;
    for (const char* const* k = keepList; k && *k; ++k) {
        PrefNode* node = Lookup(*k);
        if (!node) {
            logger.LogFormat("Preference to keep is not defined: %s", *k);
            continue;
        }
        kept.emplace_back(node, Keep(node));
    }
    if (log) logger.LogFormat("Loading preset file %s", file.c_str());
    int result = LoadValues(path ? file.c_str() : nullptr, nullptr);
    if (result != 0 && log) logger.Write("Error loading preset file");
    // Only a logged load of a named file that succeeded becomes the current preset; a revert
    // leaves the recorded path alone.
    if (result == 0 && path && log) SetCurrentPresetPath(file);
    // This runs after a failed load too, because LoadValues can return -1 for a damaged file after
    // applying its readable part.
    for (const auto& [node, value] : kept) Restore(*this, node, value);
    return result;
}

int Prefs::RevertPreferences() { return LoadPresetFile(nullptr, kRevertKeepList, false); }

int LoadPresetFile(const char* path, const char* const* keepList, bool log) {
    return ThePrefs().LoadPresetFile(path, keepList, log);
}

int RevertPreferences() { return ThePrefs().RevertPreferences(); }

int SavePrefs(const char* path) { return ThePrefs().Save(path); }

// Without the library in the program's codecs folder, the default from the definitions stays.
void LocateAviSynth() {
    std::string folder = GetAppPath() + "codecs";
    if (FileExist((folder + "/libavisynth.so").c_str()))
        ThePrefs().SetDefault("videosrc.avisynth.path", reinterpret_cast<PrefValue>(folder.c_str()), true);
}

// Clears the tree before reading, so a failure does not bring the earlier definitions back. The
// defaults that depend on the machine or the program come last, since their nodes are created by
// the definitions. The length counts only for a source in memory; otherwise the source is a path.
int LoadCoreDefinitions(bool fromMemory, const char* source, size_t length, const char* rootName) {
    Prefs& prefs = ThePrefs();
    prefs.Clear();
    int rc = fromMemory ? prefs.LoadDefinitionsFromMemory(source, length, rootName)
                        : prefs.LoadDefinitions(source, rootName);
    if (rc != 0) return -1;
    std::string temp = TempFolder();
    prefs.SetDefault("overall.task.tempdir", reinterpret_cast<PrefValue>(temp.c_str()), true);
    LocateAviSynth();
    std::string types = JoinedFileExtensions();
    prefs.SetDefault("overall.generic.fileTypes", reinterpret_cast<PrefValue>(types.c_str()), true);
    return 0;
}
