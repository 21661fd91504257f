/*
 * Keeps one table of function pointers through which commands reach windows and players. Defaults
 * fills every member, and SetCommandServices starts from those defaults and lays the given
 * non-null members over them. Services can therefore be called through without a null test.
 */
#include "gui/command_services.h"

#include "platform/subprocess.h"

#include <thread>

namespace {

// xdg-open hands the folder to the file manager and returns; it is waited for off the GUI thread.
constexpr int kOpenerWaitMs = 10000;

void OpenFolderWithDesktop(const char* folder) {
    // The path is copied into the thread's own string, since the caller's pointer may be gone by
    // the time the detached thread runs.
    std::thread([path = std::string(folder)] {
        SubprocessSpec spec;
        // The path is an argument of its own, so spaces in it do not split it.
        spec.argv = {"xdg-open", path};
        spec.stdio[0] = kNullStream;
        spec.diesWithParent = false;  // the file manager it may become stays open after us
        Subprocess opener;
        // A failed start is silent: nobody waits for this thread's result.
        if (opener.Start(spec) == 0) opener.Wait(kOpenerWaitMs);
    }).detach();
}

CommandServices Defaults() {
    CommandServices s{};
    s.previewStatus = [](int) { return 0; };
    // The preview defaults answer -1, so a caller sees a failure and not a player that seems to
    // run.
    s.startPreview = [](Task*, WindowHandle, uint32_t, const char*) { return -1; };
    s.seekPreview = [](float, int) { return -1; };
    s.sendPreviewCommand = [](const char*) { return -1; };
    s.closeVideoWindow = [] {};
    s.togglePreviewPause = [] {};
    s.openCropper = [](WindowHandle) {};
    s.openClipper = [](WindowHandle) {};
    s.openTimePage = [](WindowHandle) {};
    s.addFilesDialog = [](WindowHandle) { return 0; };
    s.addFolder = [](const char*, bool) { return 0; };
    s.openAddTrack = [](WindowHandle) {};
    s.askLine = [](WindowHandle, const char*, const char*) { return std::string(); };
    s.addPath = [](const char*) { return 0; };
    s.importFeed = [](const char*) { return 0; };
    s.captureDialog = [](WindowHandle) { return 0; };
    s.sequenceDialog = [](WindowHandle) { return 0; };
    s.folderWatcherDialog = [](WindowHandle) {};
    s.askUserInput = [](Task*, WindowHandle) { return std::string(); };
    s.loadPlugin = [](const char*, WindowHandle) {};
    s.showPluginPanel = [] {};
    s.stopPanelPlayback = [] { return false; };
    s.openFolder = OpenFolderWithDesktop;
    s.openBrowserWindow = [](const char*, const char*, int, int) {};
    s.closeBrowserWindow = [] {};
    s.closeSplash = [] {};
    return s;
}

CommandServices& Current() {
    static CommandServices services = Defaults();
    return services;
}

template <typename T>
void Take(T& field, T given) {
    // A null pointer leaves the default in place.
    if (given) field = given;
}

}  // namespace

void SetCommandServices(const CommandServices& given) {
    CommandServices& s = Current();
    // Each call replaces the whole table: operations installed earlier are lost unless they are
    // given again. The argument must be a separate copy, not the reference from Services(),
    // because this reset would wipe it before it is read.
    s = Defaults();
    Take(s.previewStatus, given.previewStatus);
    Take(s.startPreview, given.startPreview);
    Take(s.seekPreview, given.seekPreview);
    Take(s.sendPreviewCommand, given.sendPreviewCommand);
    Take(s.closeVideoWindow, given.closeVideoWindow);
    Take(s.togglePreviewPause, given.togglePreviewPause);
    Take(s.openCropper, given.openCropper);
    Take(s.openClipper, given.openClipper);
    Take(s.openTimePage, given.openTimePage);
    Take(s.addFilesDialog, given.addFilesDialog);
    Take(s.addFolder, given.addFolder);
    Take(s.openAddTrack, given.openAddTrack);
    Take(s.askLine, given.askLine);
    Take(s.addPath, given.addPath);
    Take(s.importFeed, given.importFeed);
    Take(s.captureDialog, given.captureDialog);
    Take(s.sequenceDialog, given.sequenceDialog);
    Take(s.folderWatcherDialog, given.folderWatcherDialog);
    Take(s.askUserInput, given.askUserInput);
    Take(s.loadPlugin, given.loadPlugin);
    Take(s.showPluginPanel, given.showPluginPanel);
    Take(s.stopPanelPlayback, given.stopPanelPlayback);
    Take(s.openFolder, given.openFolder);
    Take(s.openBrowserWindow, given.openBrowserWindow);
    Take(s.closeBrowserWindow, given.closeBrowserWindow);
    Take(s.closeSplash, given.closeSplash);
}

// Refers to the live table, so a later SetCommandServices shows through it.
const CommandServices& Services() { return Current(); }
