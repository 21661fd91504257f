// Starting and stopping the core.
#pragma once

#include <cstdint>

struct EngineHost;

enum EngineStartResult {
    EngineStarted = 0,
    EngineMuxerFailed = 2,        // a multiplexer object cannot be created
    EngineDefinitionsFailed = 3,  // the definition file given cannot be loaded
    EngineLanguageFailed = 4,     // the language data cannot be loaded
};

// Keeps the host, opens the log, resets the engine state, loads the
// definition file when one is given, creates the multiplexers, loads the core's
// texts from "lang.xml" in the current folder and, when "overall.httpd.enabled"
// is set, starts the main HTTP server. An EngineStartResult; any failure
// leaves nothing open, with the reason in the engine state's last error text.
int InitEngine(EngineHost* host, const char* definitionFile = nullptr);
// Stops the queue workers and waits for them, then releases everything the
// engine and its runs made. While workers still run after the wait, what they
// use is left in place. A null host does nothing.
void ShutdownEngine(EngineHost* host);
// The start-up scan on the shell's background thread: disc access, Winamp
// plug-ins, the processor description and clock. 0.
int ScanPlugins(EngineHost* host);
// Sets every task with a job to Stopping and waits up to timeoutMs for the
// host's queue workers to end; true when none runs.
bool StopQueueWorkers(EngineHost& host, int timeoutMs);

// The host callback of a run without a shell: prints messages and answers yes.
int32_t ConsoleHostCallback(int32_t event, intptr_t first, intptr_t second);
