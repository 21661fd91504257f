// The file-type number (FileFormatId) of the task a job works on.
#pragma once

#include "core/files/file_types.h"
#include "core/tasks/task.h"

#include <cstdint>

// The task's file-type number; 0 without a task or type.
inline int32_t JobFormatIdOf(const Task* task) { return task && task->fileType ? task->fileType->formatId : 0; }
