/*
 * Accepts a file as a preset only if it parses undamaged and its root element carries the tree's
 * root name.
 */
#include "core/prefs/preset_check.h"

#include "core/prefs/prefs.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"

#include <cstring>
#include <string>

namespace {
constexpr const char* kDefaultRootName = "VelquarionPrefs";
}

bool IsLoadablePreset(const char* path) {
    if (!path || !*path || !FileExist(path)) return false;
    CXML document;
    XmlDamage damage;
    if (document.Open(path, &damage) != 0 || damage.damaged) return false;
    // Clear empties the root key, and the default name is used then.
    const std::string& key = ThePrefs().root().key;
    const char* rootName = key.empty() ? kDefaultRootName : key.c_str();
    return std::strcmp(document.goRoot().name(), rootName) == 0;
}
