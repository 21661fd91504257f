// The parts of the core event handler (gui/notify_gui.h), shared between its files.
#pragma once

#include "gui/dlg_prompt.h"

#include <cstdint>
#include <string>

struct Task;

// How long the task start and end processing waits for the GUI mutex.
constexpr int kTaskEventWaitMs = 10000;

// The wait for the GUI mutex, in ms (negative: no limit), that the calling
// thread may make. While a prompt is open on the GUI thread, the GUI thread
// waits not at all: the mutex's holder may be the thread waiting for that
// prompt, which can only end once the GUI thread gets back to it.
int GuiMutexWaitLimit(int timeoutMs);

// A CDlgPrompt shown under the GUI mutex: its answer (its time-out answer when
// it cannot be shown). persisted receives the check box's state.
int32_t ShowPrompt(int32_t kind, const char* text, const char* caption, uint32_t countdown, bool persistBox = false,
                   bool* persisted = nullptr);
// The Yes/No/Cancel box: 6, 7 or 2. It counts down when unattended and then answers No.
int32_t AskYesNoCancel(const char* question);
// Countdowns in seconds: rule A for messages, rule B for questions. When the
// program ends after the run or the computer is shut down afterwards, both are
// the unattended countdown: half of "overall.ui.promptCountDown", and at least
// a second when the program ends after the run, since a box that waits for
// nobody would keep it from ever ending.
uint32_t MessageCountdown();
uint32_t QuestionCountdown();
uint32_t UnattendedCountdown();
// The message this thread showed last since its previous task ended, which
// is taken (the next task starts from nothing): why a task failed.
std::string TakeTaskMessage();

void AddLogLine(const char* line);

int32_t OnTaskStarted(Task* task, int row);
int32_t OnTaskFinished(Task* task, int row);
int32_t OnQueueRunStarting();
int32_t OnQueueRunFinished();

// The title of the tray balloon for a finished task, empty for none. A
// "job_done" balloon is shown at most once a second: lastSecond keeps the
// second of the last one.
std::string BalloonTitle(int32_t state, int64_t nowMs, int64_t& lastSecond, int32_t processed);
