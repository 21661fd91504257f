/*
 * Builds a folder walk of the given depth from the preferences, taking "*" when the pattern is
 * unset or empty.
 */
#include "core/tasks/queue_folder_walk.h"

#include "core/prefs/pref_access.h"

FolderWalk QueueFolderWalk(int depth) {
    FolderWalk walk;
    walk.depth = depth;
    const char* pattern = GetPrefString("overall.generic.wildcard");
    walk.pattern = pattern && *pattern ? pattern : "*";
    const char* types = GetPrefString("overall.generic.fileTypes");
    walk.extensions = SplitExtensionList(types ? types : "");
    return walk;
}
