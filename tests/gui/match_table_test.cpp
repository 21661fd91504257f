/*
 * Drives a table of handle and window pairs with made-up pointers that are compared here but not
 * dereferenced. A subclass logs the handles passed to the removal hook, so Remove and Clear are
 * checked against that log as well as the count. The cursor test is one sequence: each expected
 * position depends on the finds, adds and removals before it.
 */
#include "gui/match_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The factor keeps numeric order, so H(2) lies below H(3). W has another factor, so for n above 0
// a handle and its window differ.
WindowHandle H(uintptr_t n) { return reinterpret_cast<WindowHandle>(n * 16); }
CWindow* W(uintptr_t n) { return reinterpret_cast<CWindow*>(n * 32); }

class CountingTable : public CMatchTable {
public:
    void OnItemRemoved(const Item& item) override { removed.push_back(item.handle); }
    std::vector<WindowHandle> removed;
};

TEST(MatchTable, FindsHandlesAddedInAnyOrderAcrossAddsAndRemovals) {
    CountingTable table;
    EXPECT_EQ(nullptr, table.Find(H(1)));
    const uintptr_t order[] = {5, 1, 9, 3, 7, 2, 8};
    for (uintptr_t n : order) {
        ASSERT_TRUE(table.Add(H(n), W(n)));
        EXPECT_EQ(W(n), table.Find(H(n)));
    }
    for (uintptr_t n : order) EXPECT_EQ(W(n), table.Find(H(n))) << n;
    EXPECT_EQ(nullptr, table.Find(H(4)));
    EXPECT_EQ(nullptr, table.Find(H(10)));

    EXPECT_TRUE(table.Remove(H(3)));
    // The failed second removal must not reach the hook: H(3) stands once in the log below.
    EXPECT_FALSE(table.Remove(H(3)));
    EXPECT_TRUE(table.Remove(H(9)));
    EXPECT_EQ(nullptr, table.Find(H(3)));
    for (uintptr_t n : {1, 2, 5, 7, 8}) EXPECT_EQ(W(n), table.Lookup(H(n))) << n;
    EXPECT_EQ((std::vector<WindowHandle>{H(3), H(9)}), table.removed);
    EXPECT_EQ(5, table.Count());
}

TEST(MatchTable, CursorFollowsFindsInsertionsAndRemovalAtTheEnd) {
    CMatchTable table;
    for (uintptr_t n : {1, 2, 3}) table.Add(H(n), W(n));
    EXPECT_EQ(2, table.Cursor());  // left on the pair inserted last
    // The lowest handle goes to index 0 and shifts the others to 1, 2 and 3.
    table.Add(H(0), W(0));
    EXPECT_EQ(0, table.Cursor());
    table.Find(H(2));
    EXPECT_EQ(2, table.Cursor());
    table.Find(H(42));
    EXPECT_EQ(2, table.Cursor());  // a miss leaves it
    table.Remove(H(3));            // the last pair: the cursor moves to the new last one
    EXPECT_EQ(2, table.Cursor());
    EXPECT_EQ(W(2), table.Find(H(2)));
    for (uintptr_t n : {0, 1, 2}) table.Remove(H(n));
    EXPECT_EQ(0, table.Count());
    EXPECT_EQ(0, table.Cursor());
    EXPECT_EQ(nullptr, table.Find(H(1)));
}

TEST(MatchTable, ClearReportsEveryItem) {
    CountingTable table;
    for (uintptr_t n : {4, 2, 6}) table.Add(H(n), W(n));
    table.Clear();
    std::vector<WindowHandle> reported = table.removed;
    // Sorted because the order of Clear's reports is left open.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ((std::vector<WindowHandle>{H(2), H(4), H(6)}), reported);
    EXPECT_EQ(0, table.Count());
    EXPECT_TRUE(table.Add(H(1), W(1)));
}

}  // namespace
