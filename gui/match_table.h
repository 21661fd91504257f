// CMatchTable: the one table that binds window handles to their CWindow
// objects. Pairs are kept sorted by handle; every search starts at the pair
// found or inserted last. Each operation holds the table's mutex for its whole
// run, and a search with its removal, or an insertion with its object, is one
// operation, so no other thread sees a half-made binding.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CMatchTable {
public:
    struct Item {
        WindowHandle handle = nullptr;
        CWindow* object = nullptr;
    };

    CMatchTable() = default;
    virtual ~CMatchTable() = default;
    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;

    // Called before an item is removed, and for every item when the table is cleared.
    virtual void OnItemRemoved(const Item& item);

    // Inserts the pair before the first one whose handle is not below it and
    // leaves the cursor there; false when the table cannot grow.
    bool Add(WindowHandle handle, CWindow* object);
    // The object bound to the handle, or null; a match moves the cursor to it.
    CWindow* Find(WindowHandle handle);
    // The same search, as the window procedures use it.
    CWindow* Lookup(WindowHandle handle);
    // Finds the handle and removes its pair; false when it is not bound.
    bool Remove(WindowHandle handle);
    void Clear();

    int32_t Count() const;
    int32_t Cursor() const;

private:
    // The index of the handle, or -1; moves the cursor to a match.
    int32_t SearchLocked(WindowHandle handle);

    std::vector<Item> items_;
    int32_t cursor_ = 0;
    mutable std::mutex mutex_;
};

// The program's one table; it outlives every window object.
CMatchTable& TheMatchTable();
