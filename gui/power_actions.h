// The action after a queue run on Linux: power off, hibernate, stand-by,
// reboot and log off through systemd's own tools (systemctl, loginctl), run
// as child processes without a shell. None of them is forced: the desktop
// still asks the other programs to close, so their unsaved work is not lost.
#pragma once

#include <string>
#include <vector>

// The program and arguments of an action type (0 power off, 1 hibernate,
// 2 stand-by, 3 reboot, 4 log off); empty for any other type.
std::vector<std::string> PowerActionCommand(int type);
// Runs the action: 0 when its tool succeeded, -1 for an unknown type or
// when the tool could not run or refused.
int DoPowerAction(int type);
