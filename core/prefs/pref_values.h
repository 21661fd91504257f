// Lock-free access to a node's value fields: one thread may set a value while
// others read it.
#pragma once

#include "core/prefs/prefs.h"

#include <atomic>

// Relaxed order is enough for numbers, as no other data is published through them. The const_cast
// serves atomic_ref, and the node is only read.
inline int64_t LoadInt(const PrefNode* n) {
    return std::atomic_ref<int64_t>(const_cast<PrefNode*>(n)->intValue).load(std::memory_order_relaxed);
}
inline void StoreInt(PrefNode* n, int64_t v) {
    std::atomic_ref<int64_t>(n->intValue).store(v, std::memory_order_relaxed);
}
inline float LoadFloat(const PrefNode* n) {
    return std::atomic_ref<float>(const_cast<PrefNode*>(n)->floatValue).load(std::memory_order_relaxed);
}
inline void StoreFloat(PrefNode* n, float v) {
    std::atomic_ref<float>(n->floatValue).store(v, std::memory_order_relaxed);
}
// Acquire pairs with the release in StoreTextPointer: a reader that sees the new pointer also sees
// its characters.
inline const char* LoadText(const PrefNode* n) {
    return std::atomic_ref<const char*>(const_cast<PrefNode*>(n)->textValue).load(std::memory_order_acquire);
}
// The text must be complete before this call. The old one is not freed here, and readers may still
// be using it.
inline void StoreTextPointer(PrefNode* n, const char* p) {
    std::atomic_ref<const char*>(n->textValue).store(p, std::memory_order_release);
}
