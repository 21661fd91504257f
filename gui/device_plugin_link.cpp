/*
 * Keeps one callback pointer in an atomic and loads it once per call, so the null test and the
 * call see the same value.
 */
#include "gui/device_plugin_link.h"

#include <atomic>

namespace {
std::atomic<DevicePluginCallback> g_callback{nullptr};
}

void SetDevicePluginCallback(DevicePluginCallback callback) { g_callback = callback; }

void CallDevicePlugin(int32_t code, intptr_t argument) {
    if (DevicePluginCallback callback = g_callback.load()) callback(code, argument);
}
