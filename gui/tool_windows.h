// The crop and clip windows, installed as the windows that OpenCropper and
// OpenClipper open (SetToolWindowOpeners).
#pragma once

void InstallToolWindows();
