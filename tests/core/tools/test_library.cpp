// A shared object for the library holder's tests: it remembers the current
// folder at the moment it was loaded.
#include <unistd.h>

#include <climits>

namespace {
char g_loadFolder[PATH_MAX] = "";
__attribute__((constructor)) void RememberLoadFolder() {
    if (!getcwd(g_loadFolder, sizeof g_loadFolder)) g_loadFolder[0] = '\0';
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* velq_test_load_folder() { return g_loadFolder; }
extern "C" __attribute__((visibility("default"))) int velq_test_answer() { return 42; }
