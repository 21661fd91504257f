// Tasks run from their checks to finished files with the program's own
// preference definitions, defaults, codec definitions and texts (data/) and
// the real sources, encoders, multiplexers and probes installed as the
// program installs them. Clips are made in a temporary folder, outputs go to
// its "out" folder; settings changed through Set are reverted after each test.
#pragma once

#include "core/tools/codec_defs.h"
#include "core/host/core_strings.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/job/source_factory.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/run/task_run.h"
#include "core/job/task_scan.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"
#include "tests/core/program_definitions.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The names in a folder, hidden ones too (unfinished outputs are).
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

class TaskRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(LoadProgramDefinitionsAndStrings());
    }
    static void TearDownTestSuite() { ThePrefs().Clear(); }

    void SetUp() override {
        InstallSourceFactory();
        InstallEncoderFactory();
        InstallMuxerFactory();
        InstallScanProbes();
        ASSERT_EQ(0, CreateMuxerTable());
        GetEngineHost().jobMutex = std::make_unique<std::timed_mutex>();
        GetEngineHost().taskMode = 0;
        InitEngineState(TheEngineState());
        out = dir.path() + "/out/";
        ASSERT_EQ(0, MakeDir(out.c_str()));
        ASSERT_EQ(0, MakeDir((dir.path() + "/tmp").c_str()));
        Set("overall.task.destdir", out.c_str());
        Set("overall.task.tempdir", (dir.path() + "/tmp/").c_str());
        Set("overall.task.overwrite", "1");
        Set("overall.video.bitrate", "300");
    }
    void TearDown() override {
        ResetTaskTable(TheEngineState());
        for (const std::string& key : changed) ThePrefs().Revert(key.c_str());
        changed.clear();
        DestroyMuxerTable();
        GetEngineHost().jobMutex.reset();
        GetEngineHost().taskMode = 0;
    }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.emplace_back(key);
    }
    // A clip made to that description in the temporary folder.
    std::string Clip(const std::string& name, const ClipSpec& spec) {
        std::string path = MakeClip(dir.path(), name, spec);
        EXPECT_FALSE(path.empty()) << name;
        return path;
    }
    // The source queued and scanned, as the queue loop hands it to the run.
    Task* Queue(const std::string& source) {
        Task* task = AllocTask(source.c_str());
        if (!task) return nullptr;
        AppendTask(task);
        ScanTask(task, false);
        task->state = TaskState::Encoding;
        return task;
    }
    // The job mutex is free again: another worker could take it at once.
    static bool JobMutexFree() {
        std::timed_mutex& mutex = *GetEngineHost().jobMutex;
        if (!mutex.try_lock()) return false;
        mutex.unlock();
        return true;
    }

    TempDir dir;
    std::string out;
    std::vector<std::string> changed;
};
