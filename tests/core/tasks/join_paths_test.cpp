// The paths of a task's join group as one quoted command-line text.
#include "core/tasks/join_paths.h"
#include "core/tasks/task.h"
#include "tests/sources/source_fixture.h"

namespace {

using AudioSources = SourceTest;

// The result has no outer quotes: the caller puts one before and one after it. Quotes inside a
// path are escaped with a backslash, a null separator gives a single space, and d.avi stays out
// because its group is 8.
TEST_F(AudioSources, JoinTaskPathsWalksOneGroup) {
    Task* a = Queue("/clips/a.avi", 7);
    Queue("/clips/b.avi", 7);
    Queue("/clips/c \"x\".avi", 7);
    Queue("/clips/d.avi", 8);
    Task* alone = Queue("/clips/e.avi", 0);
    Queue("/clips/f.avi", 0);
    EXPECT_EQ("/clips/a.avi\" \"/clips/b.avi\" \"/clips/c \\\"x\\\".avi", JoinTaskPaths(a, nullptr));
    EXPECT_EQ("/clips/a.avi\" -i \"/clips/b.avi\" -i \"/clips/c \\\"x\\\".avi", JoinTaskPaths(a, " -i "));
    EXPECT_EQ("/clips/e.avi", JoinTaskPaths(alone, nullptr)) << "group 0 is never joined";
    EXPECT_EQ("", JoinTaskPaths(nullptr, nullptr));
}

}  // namespace
