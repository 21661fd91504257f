/*
 * Wraps dlopen, dlsym and dlclose with null checks; dlopen itself would take a null path as the
 * main program.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

void* OpenLibrary(const char* path) { return path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* LibrarySymbol(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
    if (library) dlclose(library);
}
