// The web extensions: the list made once from the "extensions" folder (one
// extension per subfolder or .7z archive holding an extension.xml), its XML
// page, and the extensions' own files, served only from inside that folder
// and its archives.
#pragma once

#include "core/host/extension_entry.h"
#include "server/http_server.h"

// Scans the folder into a new list stored at head, in name order, and
// remembers the folder as the one whose files are served: the number of
// extensions. A folder that cannot be listed gives 0 and leaves the list.
int LoadExtensionList(const char* folder, ExtensionEntry** head);
// Frees every entry and sets the head to null.
void FreeExtensionList(ExtensionEntry** head);
// The "extensions" row: the host's list as XML at /extensions.xml and
// /extensions/extensions.xml, and the files below /extensions/.
uint32_t ServeExtensionsXml(HttpRequestParam* param);
