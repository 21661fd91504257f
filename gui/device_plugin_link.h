// The loaded device plug-in's callback, which the core event handler tells of
// run and task events (code 3 a run starts, 5 a task starts, 6 a task ends, 7
// the run ended). The device plug-in host installs it while a plug-in with a
// callback is loaded; null otherwise.
#pragma once

#include <cstdint>

enum DevicePluginEvent : int32_t {
    DeviceRunStarting = 3,
    DeviceTaskStarted = 5,
    DeviceTaskFinished = 6,
    DeviceRunFinished = 7,
};

using DevicePluginCallback = int32_t (*)(int32_t code, intptr_t argument);
void SetDevicePluginCallback(DevicePluginCallback callback);
// Calls the callback when one is installed.
void CallDevicePlugin(int32_t code, intptr_t argument);
