// The lock of per-task preference switches. The program has one preference
// tree; a task with a preset of its own gets the tree switched to that preset
// when it starts and back when it ends. With two queue workers a task must not
// be prepared while the tree holds another task's preset, nor while the tree
// is being switched back. So whoever switches the tree holds this lock while it
// does, and a queue worker holds it from before it reports TaskStarted until
// its job has read its settings (TranscodeJob::Prepare). It is recursive: the
// host takes it again inside TaskStarted. GUI-thread code takes it with
// PumpingLock (gui/gui_calls.h), which keeps the GUI's call queue moving.
#pragma once

#include <mutex>

std::recursive_timed_mutex& PrefSwitchMutex();

// The queue worker's hold of the lock from before TaskStarted until its job
// has read its settings: begun by the worker, ended by the task run once
// Prepare returned, or by the worker when the run ended sooner. Per thread;
// ending a hold this thread does not have does nothing.
void BeginTaskStartHold();
void EndTaskStartHold();
