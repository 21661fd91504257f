// Run control: the window's checks and prompts before a run of the queue,
// which the core's queue run (core/run/queue_run.h) then starts, and what the
// last worker does when the run ends (the benchmark page, or the action after
// the queue and the program's end). Start, benchmark and wait run on the GUI thread.
#pragma once

#include <cstdint>

// 0 when the workers were started; -1 when not (the user was told why).
int StartTranscode();
// Switches to the benchmark task mode first; 0 for an empty task list.
int StartBenchmark();
// 1 when every worker has ended (they are then forgotten and the worker count
// is 0), 0 when some still run after the wait, -1 when none was started.
int WaitTranscodeThreads(int milliseconds);

// The user chose the action after the queue (ActionOnFinish) for the run
// under way, or for the next one when none runs. Only then may the shutdown
// prompt carry the action out when nobody answers it.
void ChooseActionOnFinish(int32_t action);
// True when the action was chosen by the user for the run that ends now.
bool ActionChosenForThisRun();
