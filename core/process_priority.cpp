/*
 * Turns the priority preference into a priority class; values outside 1 to 5 let the processor
 * count decide, with normal priority from three processors up.
 */
#include "core/process_priority.h"

#include "core/child_process.h"
#include "core/engine_host.h"
#include "core/pref_access.h"

uint32_t GetProcessPriorityClass() {
    switch (GetPrefInt("overall.generic.priority")) {
    case 1: return IdlePriorityClass;
    case 2:
    case 3: return BelowNormalPriorityClass;
    case 4: return NormalPriorityClass;
    case 5: return AboveNormalPriorityClass;
    default: return GetEngineHost().processorCount > 2 ? NormalPriorityClass : BelowNormalPriorityClass;
    }
}
