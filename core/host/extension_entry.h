// One web extension of the "extensions" folder: a subfolder or a .7z archive
// described by its extension.xml. The list lives in the host record from the
// main server's start to the core's shutdown and is only read meanwhile.
#pragma once

#include <cstdint>
#include <string>

enum ExtensionFlags : int32_t {
    ExtensionResizable = 0x1,
    ExtensionZipped = 0x2,  // an archive
};

struct ExtensionEntry {
    std::string id;      // the folder or archive name as found
    std::string name;    // "name" of extension.xml, else the id
    std::string category;  // "category", else "other"
    int32_t flags = 0;   // ExtensionFlags
    int32_t width = 0;   // of its window; 0 when not given
    int32_t height = 0;
    std::string plugin;  // "plugin", empty when not given
    ExtensionEntry* next = nullptr;
};
