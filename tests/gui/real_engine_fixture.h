// For shell tests that run real tasks: the program's defaults, codec
// definitions and strings, the real sources, encoders and multiplexers, and
// the shell's host record as the engine's host.
#pragma once

#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/job/muxer_table.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "core/tools/codec_defs.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "gui/startup_state.h"
#include "sources/scan_probes_install.h"
#include "sources/source_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

namespace shell_test {

// Call with ASSERT_NO_FATAL_FAILURE; the caller sets the host's callback.
inline void InstallRealEngine() {
    const std::string data = VELQ_SOURCE_DIR "/data/";
    ASSERT_EQ(0, LoadPresetFile((data + "defaults.xml").c_str(), nullptr, false));
    ASSERT_EQ(0, LoadCodecDefs(false, (data + "kzcodecs.xml").c_str(), 0));
    CoreStrings().Load((data + "lang.xml").c_str(), "kzcore", 0);
    InstallSourceFactory();
    InstallEncoderFactory();
    InstallMuxerFactory();
    InstallScanProbes();
    ASSERT_EQ(0, CreateMuxerTable());
    InitEngineState(TheEngineState());
    SetEngineHost(&AppHost());
    AppHost().jobMutex = std::make_unique<std::timed_mutex>();
    AppHost().taskMode = 0;
}

// Undoes InstallRealEngine: the queue emptied, the multiplexer table and the job mutex gone, no engine host.
inline void RemoveRealEngine() {
    ResetTaskTable(TheEngineState());
    DestroyMuxerTable();
    AppHost().jobMutex.reset();
    SetEngineHost(nullptr);
}

}  // namespace shell_test
