// queue.xml: the queue kept between runs. Root "queue", one "item" per task
// with its identity, choices, stream information, tags and target settings.
#pragma once

class CXML;
struct Task;

// Writes every queued task, in queue order (without the Done ones when
// "overall.task.removeDone" is set), then the items waiting for room in the
// task table, through a temporary file renamed over the old one. Nothing to
// write removes the file. The number of queued tasks and waiting items, or -1
// when the file could not be written, which leaves the old file as it was.
int SaveQueue(const char* path);
// Appends the tasks of a queue file. An item that names no file is logged and
// skipped. Items that find the task table full wait, and the user is told how
// many. A damaged file gives the complete items it still holds and is kept
// beside itself (core/host/damaged_files.h). A missing or unreadable file adds nothing. 0.
int LoadQueue(const char* path);
// Drops the waiting items (a new engine state starts without them).
void ForgetWaitingQueueItems();
// Adds one "item" for the task under the document's cursor, which it leaves there.
void WriteQueueItem(const Task& task, CXML& document);
// A new task from the "item" under the cursor, or null when the element is
// no item naming its file or the table is full. The cursor stays on the item.
Task* ReadQueueItem(CXML& document);
