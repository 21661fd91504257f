// The system's master volume through the ALSA mixer, 0 to 65535; -1 when
// there is no mixer with a master control.
#pragma once

int GetVolume();
// 0 when set.
int SetVolume(int volume);
