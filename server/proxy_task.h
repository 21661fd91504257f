// The task of a proxy stream: queued for the user to see, skipped by queue
// runs, and run on a thread of its own as a streaming run whose encoded
// output the thread writes into the cache file, so the file grows while the
// clients read it. The proxy's settings are this task's alone: they are in
// the preferences only while its job reads them, under the lock of
// per-task switches, and the user's values come back before the encoder runs.
// When the last client of a cache file goes, a task still running is
// stopped; its thread takes the task out of the queue and frees it, and a
// clean-up joins the thread.
#pragma once

#include "server/proxy_address.h"

#include <string>

struct ProxyTask;
struct Task;

// The running task that writes that cache file, with one more reader; null when none does.
ProxyTask* JoinProxyTask(const std::string& cachePath);
// Queues the scanned task (its destination the cache file, skipped by queue
// runs), holds it and starts its thread, which writes to cacheFd (taken).
// The proxy task with one reader.
ProxyTask* StartProxyTask(Task* task, const std::string& cachePath, int cacheFd, const ProxySettings& settings);
// The task's thread has ended: the cache file grows no more.
bool ProxyTaskEnded(const ProxyTask* proxy);
// One reader less; the last one stops a task that still runs and hands the
// rest to a clean-up thread.
void LeaveProxyTask(ProxyTask* proxy);
// Waits up to that long until no proxy task or clean-up is left; true when none is.
bool WaitProxyTasksGone(int timeoutMs);

// The thread routine: counts itself in the host's running tasks and
// transcodes; the task's final state.
int ProxyTaskThread(ProxyTask* proxy);
