// The crop and clip windows, installed as the windows that OpenCropper and
// OpenClipper open (SetToolWindowOpeners), and the time page that the
// "set_time" command opens in the tool-window frame (openTimePage).
#pragma once

void InstallToolWindows();
