/*
 * Keeps handle and object pairs in a sorted vector and searches it by walking from a cursor, so
 * repeated lookups of the same or a neighbouring handle take few steps. SearchLocked expects the
 * mutex to be held already. OnItemRemoved runs under that mutex, which is not recursive, so an
 * override must not call back into the table.
 */
#include "gui/match_table.h"

#include <functional>
#include <new>

namespace {

// std::less orders unrelated pointers consistently, which the built-in < does not promise.
bool Below(WindowHandle a, WindowHandle b) { return std::less<WindowHandle>()(a, b); }

}  // namespace

void CMatchTable::OnItemRemoved(const Item&) {}

bool CMatchTable::Add(WindowHandle handle, CWindow* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t at = 0;
    while (at < items_.size() && Below(items_[at].handle, handle)) ++at;
    try {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{handle, object});
    } catch (const std::bad_alloc&) {
        return false;
    }
    cursor_ = static_cast<int32_t>(at);
    return true;
}

int32_t CMatchTable::SearchLocked(WindowHandle handle) {
    const auto count = static_cast<int32_t>(items_.size());
    if (count == 0) return -1;
    if (cursor_ >= count) cursor_ = count - 1;
    if (items_[cursor_].handle == handle) return cursor_;
    // The sort order tells which side of the cursor to walk. With handles 10, 20, 30 and the
    // cursor on 20, a search for 30 looks only at index 2.
    if (Below(handle, items_[cursor_].handle)) {
        for (int32_t i = cursor_ - 1; i >= 0; --i)
            if (items_[i].handle == handle) return cursor_ = i;
    } else {
        for (int32_t i = cursor_ + 1; i < count; ++i)
            if (items_[i].handle == handle) return cursor_ = i;
    }
    return -1;
}

CWindow* CMatchTable::Find(WindowHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t at = SearchLocked(handle);
    return at < 0 ? nullptr : items_[at].object;
}

CWindow* CMatchTable::Lookup(WindowHandle handle) { return Find(handle); }

bool CMatchTable::Remove(WindowHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t at = SearchLocked(handle);
    if (at < 0) return false;
    OnItemRemoved(items_[at]);
    items_.erase(items_.begin() + at);
    if (items_.empty()) {
        // The swap also releases the vector's storage, which erasing alone would keep.
        std::vector<Item>().swap(items_);
        cursor_ = 0;
    } else {
        // Removing the last of three pairs leaves the cursor at 2 with two left, so it moves to 1.
        if (cursor_ == static_cast<int32_t>(items_.size())) cursor_ = static_cast<int32_t>(items_.size()) - 1;
    }
    return true;
}

void CMatchTable::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Item& item : items_) OnItemRemoved(item);
    std::vector<Item>().swap(items_);
    cursor_ = 0;
}

int32_t CMatchTable::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(items_.size());
}

int32_t CMatchTable::Cursor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

CMatchTable& TheMatchTable() {
    static CMatchTable table;
    return table;
}
