// The splash window shown at start-up (Csplash, an image box of its own
// window): the program's picture, then the picture the news check downloaded
// with the feed's link behind it; it closes on a click or after its ticks.
// ShowSplash and CloseSplash run on the GUI thread; the handlers and the
// timer run on the splash's event thread.
#pragma once

#include "gui/image_box.h"

#include <atomic>
#include <string>

class Csplash : public CImageBox {
public:
    void OnMouseDown(int x, int y, int button) override;
    void OnQuit() override;
    // The cross-fade to the downloaded picture: first the new image, second the old.
    void OnUserEvent(void* first, void* second) override;
    // SplashTimerProc.
    void OnTimerTick() override;

    std::atomic<bool> done{false};  // closed at the next tick
    std::atomic<bool> link{false};  // the downloaded picture shows: a click opens the link
    std::string downloadedPicture;  // splash.jpg in the user data folder
};

// Not in user interface mode 3, nor while a splash is shown.
void ShowSplash();
void CloseSplash();
// Fades the picture at the path in, while the splash exists and is not done.
void LoadSplashImage(const char* path);
void SplashTimerProc();

// The splash shown, null when there is none.
Csplash* TheSplash();
// The address a click on the downloaded picture opens (the feed's splash link).
void SetSplashLink(const std::string& link);
// Opens the link; by default in the desktop's browser, web addresses only.
using SplashLinkOpener = void (*)(const std::string& link);
void SetSplashLinkOpener(SplashLinkOpener opener);
// Puts CloseSplash into the command services (run control closes the splash).
void InstallSplash();
