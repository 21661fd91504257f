#include "gui/tool_windows.h"

#include "gui/clipper.h"
#include "gui/command_services.h"
#include "gui/cropper.h"
#include "gui/dlg_main_base.h"
#include "gui/dlg_time.h"
#include "gui/gui_helpers.h"
#include "gui/popup_frame.h"

#include <new>

namespace {

// A new time page in the tool-window frame, the main window waiting meanwhile.
void OpenTimePage(WindowHandle) {
    if (auto* page = new (std::nothrow) CDlgTime) OpenPopupTab(page, MainWindow());
}

}  // namespace

void InstallToolWindows() {
    SetToolWindowOpeners(OpenCropperForTask, OpenClipperForTask);
    CommandServices services = Services();
    services.openTimePage = OpenTimePage;
    SetCommandServices(services);
}
