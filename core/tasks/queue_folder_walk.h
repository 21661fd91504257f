// The folder walk of the queue's folder additions (the task list's and the web
// interface's): the scan pattern and file types the preferences name.
#pragma once

#include "core/files/folder_walk.h"

FolderWalk QueueFolderWalk(int depth);
