// Shared objects loaded at run time (dlopen), all symbols bound at load.
#pragma once

// The library's handle, or null when it cannot be loaded.
void* OpenLibrary(const char* path);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
