// The process-wide lock that child starts and changes of the current folder
// and of the environment share: a child inherits both at its start, so no
// start may happen while another thread moves the folder or rebuilds the
// environment's array (setenv may free the array a child is handed).
#pragma once

#include <mutex>

std::mutex& ProcessStartLock();

// setenv and unsetenv under the start lock; 0 on success as they answer.
int SetEnvironmentValue(const char* name, const char* value);
int UnsetEnvironmentValue(const char* name);
