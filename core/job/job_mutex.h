// The core's job mutex (EngineHost::jobMutex), taken and released by the task
// and job runs of one worker thread. The thread remembers whether it holds
// it, so a run never unlocks a mutex it does not own: after a retake that
// timed out, or in a run started without the task run around it.
#pragma once

// Takes the mutex without a time-out; nothing when the engine has none.
void TakeJobMutex();
// Takes the mutex within the limit; false when the limit passed.
bool TakeJobMutexFor(int milliseconds);
// Releases the mutex when this thread holds it.
void ReleaseJobMutex();
bool HoldsJobMutex();
