// The system's master volume, 0 to 65535; -1 when there is no mixer to use.
#pragma once

int GetVolume();
int SetVolume(int volume);
