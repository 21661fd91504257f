/*
 * Loads a copied test library by a relative path through CDllModule and checks which folder was
 * current during the load and afterwards. The library itself reports the folder it was loaded in.
 * The holder keeps one module until Free, after which lookups return null and a new load is tried.
 */
#include "core/tools/dll_module.h"

#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

using LoadFolderFn = const char* (*)();
using AnswerFn = int (*)();

std::string Cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(DllModule, LoadsWithItsFolderCurrentAndPutsTheFolderBack) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("codecs/dirac"));
    std::filesystem::copy_file(VELQ_TEST_LIBRARY, dir.file("codecs/dirac/encoder.so"));
    const std::string start = Cwd();
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    // Read back with getcwd rather than taken from the TempDir, because getcwd resolves symbolic
    // links and the later comparisons are by text.
    const std::string base = Cwd();

    CDllModule holder;
    EXPECT_EQ(nullptr, holder.GetProc("velq_test_answer")) << "an empty holder";
    // A relative path names the same file after the folder has moved.
    void* module = holder.Load("codecs/dirac/encoder.so");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(base, Cwd()) << "the previous folder is current again";
    auto loadFolder = reinterpret_cast<LoadFolderFn>(holder.GetProc("velq_test_load_folder"));
    ASSERT_NE(nullptr, loadFolder);
    EXPECT_EQ(base + "/codecs/dirac", loadFolder());
    auto answer = reinterpret_cast<AnswerFn>(holder.GetProc("velq_test_answer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, holder.GetProc("no_such_function"));

    // No module could come from this path, so an equal pointer shows that the path was ignored.
    EXPECT_EQ(module, holder.Load("/elsewhere/other.so")) << "a second load returns the first module";
    holder.Free();
    EXPECT_EQ(nullptr, holder.GetProc("velq_test_answer"));
    EXPECT_EQ(nullptr, holder.Load(dir.file("codecs/missing.so").c_str()));
    EXPECT_EQ(base, Cwd());
    // The current folder belongs to the whole process, so later tests would otherwise start in the
    // temporary one.
    ASSERT_EQ(0, chdir(start.c_str()));
}

}  // namespace
