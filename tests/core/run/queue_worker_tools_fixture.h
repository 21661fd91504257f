// The task run fixture for whole queue runs: a recording host, fresh running
// figures and one queue worker.
#pragma once

#include "core/host/engine_host.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"

class QueueWorkerTools : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        GetEngineHost().stats = RunStats();
        GetEngineHost().parallelWorkers = 1;
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        GetEngineHost().parallelWorkers = 0;
        TaskRunTest::TearDown();
    }

    HostRecorder host;
};
