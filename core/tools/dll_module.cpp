#include "core/tools/dll_module.h"

#include "platform/dynamic_library.h"
#include "platform/start_lock.h"

#include <unistd.h>

#include <climits>
#include <string>

void* CDllModule::Load(const char* path) {
    if (module_ || !path) return module_;
    std::string library = path;
    size_t cut = library.rfind('\\');
    if (cut == std::string::npos) cut = library.rfind('/');
    if (cut == std::string::npos) return module_ = OpenLibrary(path);  // the loader's own search
    std::string folder = library.substr(0, cut);

    // No child may start while the folder is moved, and a relative path must
    // still name the same file once it has moved: it is taken from where we were.
    std::lock_guard<std::mutex> lock(ProcessStartLock());
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous)) return module_ = OpenLibrary(path);
    if (library[0] != '/') {
        library = std::string(previous) + "/" + library;
        folder = std::string(previous) + "/" + folder;
    }
    bool moved = chdir(folder.empty() ? "/" : folder.c_str()) == 0;
    module_ = OpenLibrary(library.c_str());
    if (moved) (void)!chdir(previous);  // should it have gone meanwhile, there is nowhere better
    return module_;
}

void* CDllModule::GetProc(const char* name) const { return LibrarySymbol(module_, name); }

void CDllModule::Free() {
    CloseLibrary(module_);
    module_ = nullptr;
}
