// The input paths of a join group: a task and the following tasks of its group.
#pragma once

#include <string>

struct Task;

// The task's path, then for each following task of the same (nonzero) group
// a double quote, the separator (a blank for null), a double quote and its
// path. Callers put the text between double quotes, which gives each path as
// one argument; so each path is escaped for that place and comes back exactly
// (a path holding a quote included). Empty without a task or path.
std::string JoinTaskPaths(const Task* task, const char* separator);
