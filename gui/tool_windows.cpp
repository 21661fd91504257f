#include "gui/tool_windows.h"

#include "gui/clipper.h"
#include "gui/cropper.h"
#include "gui/gui_helpers.h"

void InstallToolWindows() { SetToolWindowOpeners(OpenCropperForTask, OpenClipperForTask); }
