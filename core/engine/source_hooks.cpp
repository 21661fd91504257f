/*
 * Keeps one copy of the hooks, all null until set, so callers test each member before calling it.
 */
#include "core/engine/source_hooks.h"

namespace {
SourceHooks g_hooks{};
}

void SetSourceHooks(const SourceHooks& hooks) { g_hooks = hooks; }

const SourceHooks& GetSourceHooks() { return g_hooks; }
