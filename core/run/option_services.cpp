/*
 * Holds the stop hook atomically, loading it once so test and call agree.
 */
#include "core/run/option_services.h"

#include <atomic>

namespace {
std::atomic<StopPreviewHook> g_stopPreview{nullptr};
}

void SetStopPreviewHook(StopPreviewHook hook) { g_stopPreview = hook; }

int StopPreview() {
    StopPreviewHook hook = g_stopPreview;
    return hook ? hook() : -1;
}
