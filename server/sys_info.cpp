/*
 * Serves the processor and board figures from one static record, filled on first need and guarded
 * by its own mutex. The public functions that touch it lock first, the loading ones then go
 * through LoadLocked, and callers receive a copy, so no reference to the record leaves this code.
 * SetSysInfoRoot marks it unloaded, which makes the next call read again below the new root.
 */
#include "server/sys_info.h"

#include <mutex>

namespace {

struct Layer {
    std::mutex mutex;
    int status = -1;  // -1 not loaded, 0 loaded
    std::string root;
    SysInfo info;
};

Layer& TheLayer() {
    static Layer layer;
    return layer;
}

// The caller holds the mutex, which is not recursive. Reading into a local first keeps a
// half-filled result out of the layer when either step fails.
int LoadLocked(Layer& layer) {
    if (layer.status == 0) return 0;
    SysInfo info;
    if (ReadCpuDetails(info.details, layer.root) != 0 || info.cpu.Query() != 0) return -1;
    layer.info = std::move(info);
    layer.status = 0;
    return 0;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

int LoadSysInfo() {
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> lock(layer.mutex);
    return LoadLocked(layer);
}

int CopySysInfo(SysInfo& out) {
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> lock(layer.mutex);
    if (LoadLocked(layer) != 0) return -1;
    out = layer.info;
    return 0;
}

void SetSysInfoRoot(const std::string& root) {
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> lock(layer.mutex);
    layer.root = root;
    layer.status = -1;
}

std::string GetCpuCodeName(const std::string& name, const std::string& codeName, bool hyperThreading) {
    for (const char* series :
         {"Intel Core 2 Quad", "Intel Core 2 Duo", "Intel Core 2 Extreme", "Intel Core Duo", "Intel Core Solo"})
        if (Contains(name, series)) return series;
    if (Contains(codeName, "Willamette") || Contains(codeName, "Northwood") || Contains(codeName, "Cedar Mill"))
        return hyperThreading ? "Intel Pentium 4 HT" : "Intel Pentium 4";
    // Needs both parts: "Prescott" without "XE" falls through to the rules below.
    if (Contains(codeName, "XE") && (Contains(codeName, "Gallatin") || Contains(codeName, "Prescott")))
        return "Intel Pentium 4 XE";
    if (Contains(codeName, "Banias") || Contains(codeName, "Dothan")) return "Intel Pentium M";
    if (Contains(name, "Xeon")) return "Intel Xeon";
    if (Contains(codeName, "Silverthorne")) return "Intel Atom";
    return name;
}
