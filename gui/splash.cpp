/*
 * Shows a borderless start-up window, replaces its built-in picture with a downloaded one and
 * closes it on a click or after a run of ticks. ShowSplash creates the window and hands Present to
 * its event thread, which fades it in and starts the timer. The first tick loads the downloaded
 * file, if there is one, and pushes it as a user event; OnUserEvent then cross-fades to it and
 * makes clicks follow the link. Handlers only close the window: the object and the built-in
 * picture live on in file-wide pointers until CloseSplash frees them, and until then ShowSplash
 * does nothing.
 */
#include "gui/splash.h"

#include "gui/command_services.h"
#include "gui/data_path.h"
#include "gui/startup_state.h"
#include "gui/web_links.h"
#include "gui/x11_window_ops.h"
#include "kzcommon/file_utils.h"

#include <SDL/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

constexpr int kDropBoxMode = 3;
constexpr int kSplashWidth = 400, kSplashHeight = 374;
constexpr uint32_t kWhite = 0xffffff;
constexpr int kSplashPicture = 292;
constexpr int kTickMs = 2000;
// The splash closes when tick + 1 reaches this. With a downloaded picture the calls see 0, 1 and
// so on to 7, so the eighth closes it after about 16 s; without one the second call already sees 2
// and the seventh closes it.
constexpr int kLastTick = 8;
// The corner whose clicks close the splash without following its link.
constexpr int kCornerSize = 32;
constexpr int kCrossFadeMs = 500;

Csplash* g_splash = nullptr;
SDL_Surface* g_splashImage = nullptr;  // the program's picture, kept until the splash closes
std::atomic<int> g_ticks{0};

std::mutex g_linkMutex;
std::string g_link;

void OpenInDesktopBrowser(const std::string& link) { OpenInBrowser(link); }
std::atomic<SplashLinkOpener> g_opener{OpenInDesktopBrowser};

std::string Link() {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    return g_link;
}

// The window's opacity from one value to another in steps, a pause after each.
void FadeWindow(uint64_t window, int from, int to, int step, int pauseMs) {
    // The sign of step picks the direction, and it must not be 0, as alpha would never move. From
    // 250 to 10 by -20 is 13 steps.
    for (int alpha = from; step > 0 ? alpha <= to : alpha >= to; alpha += step) {
        SetXWindowOpacity(window, alpha);
        SDL_Delay(static_cast<Uint32>(pauseMs));
    }
}

void Blit(SDL_Surface* image, SDL_Surface* screen) {
    SDL_Rect at{0, 0, 0, 0};
    SDL_BlitSurface(image, nullptr, screen, &at);
}

// On the event thread: the window placed, drawn and faded in, then the ticks start.
void Present(Csplash& splash, SDL_Surface* image) {
    const uint64_t window = splash.windowHandle();
    // Made transparent before it is shown, so that the fade starts from nothing.
    SetXWindowOpacity(window, 0);
    KeepXWindowAbove(window);
    const ScreenSize screen = PrimaryScreenSize();
    MoveResizeXWindow(window, (screen.width - kSplashWidth) / 2, (screen.height - kSplashHeight) / 2, kSplashWidth,
                      kSplashHeight);
    {
        std::lock_guard<std::recursive_mutex> lock(splash.screenMutex());
        if (SDL_Surface* surface = splash.screen()) Blit(image, surface);
        splash.Flip();
    }
    ShowXWindow(window, true);
    FadeWindow(window, 5, 255, 5, 10);
    SetXWindowOpacity(window, 255);
    splash.StartTimer(kTickMs);
}

}  // namespace

void Csplash::OnMouseDown(int x, int y, int) {
    const bool inCorner = x > kSplashWidth - kCornerSize && y < kCornerSize;
    if (link && !inCorner) {
        const std::string address = Link();
        if (!address.empty()) g_opener.load()(address);
    }
    FadeWindow(windowHandle(), 250, 10, -20, 20);
    Close();
    done = true;
}

void Csplash::OnQuit() { done = true; }

// Owns fresh once it is not null and frees it on both ways out; old still belongs to
// g_splashImage. The screen lock is held for the whole fade, about half a second.
void Csplash::OnUserEvent(void* first, void* second) {
    auto* fresh = static_cast<SDL_Surface*>(first);
    auto* old = static_cast<SDL_Surface*>(second);
    if (!fresh) return;  // a wake-up
    std::lock_guard<std::recursive_mutex> lock(screenMutex());
    SDL_Surface* surface = screen();
    if (!surface) {
        SDL_FreeSurface(fresh);
        return;
    }
    const uint32_t white = SDL_MapRGB(surface->format, 0xff, 0xff, 0xff);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= kCrossFadeMs) break;
        // Driven by the clock, so slow drawing skips steps but does not lengthen the fade. At 300
        // ms the new picture has alpha 150 and the old one 100, over newly filled white.
        const int c = std::min(250, static_cast<int>(elapsed / 2));
        SDL_FillRect(surface, nullptr, white);
        if (old) {
            SDL_SetAlpha(old, SDL_SRCALPHA, static_cast<Uint8>(250 - c));
            Blit(old, surface);
        }
        SDL_SetAlpha(fresh, SDL_SRCALPHA, static_cast<Uint8>(c));
        Blit(fresh, surface);
        Flip();
        SDL_Delay(10);
    }
    // Turns surface blending off, so the last copy replaces what the fade left.
    SDL_SetAlpha(fresh, 0, SDL_ALPHA_OPAQUE);
    Blit(fresh, surface);
    Flip();
    link = true;
    SDL_FreeSurface(fresh);
}

void Csplash::OnTimerTick() { SplashTimerProc(); }

void SplashTimerProc() {
    Csplash* splash = g_splash;
    if (!splash) return;
    if (splash->done) {
        splash->Close();
        return;
    }
    const int tick = g_ticks++;
    if (tick == 0) {
        RaiseXWindow(splash->windowHandle());
        if (FileExist(splash->downloadedPicture.c_str())) LoadSplashImage(splash->downloadedPicture.c_str());
        else ++g_ticks;
    } else if (tick + 1 >= kLastTick) {
        splash->Close();
    }
}

void LoadSplashImage(const char* path) {
    Csplash* splash = g_splash;
    if (!splash || splash->done || !path) return;
    RaiseXWindow(splash->windowHandle());
    SDL_Surface* image = IMG_Load(path);
    // A pushed image belongs to OnUserEvent; one that could not be pushed is freed here.
    if (image && !splash->PushUserEvent(image, g_splashImage)) SDL_FreeSurface(image);
}

void ShowSplash() {
    if (TheStartup().uiMode == kDropBoxMode || g_splash) return;
    auto* splash = new Csplash;
    splash->videoFlags = kSdlNoFrame;
    splash->downloadedPicture = GetDataPath("splash.jpg");
    if (!splash->Create(kSplashWidth, kSplashHeight, kWhite, 24, "Velquarion", nullptr)) {
        delete splash;
        return;
    }
    // Set before Present is handed over, since the timer it starts finds the splash through this
    // pointer.
    g_splash = splash;
    g_ticks = 0;
    if (!g_splashImage) g_splashImage = CImageBox::LoadPngResource(ResourceLibrary(), kSplashPicture);
    if (!g_splashImage) {
        CloseSplash();
        return;
    }
    splash->RunOnEventThread([splash, image = g_splashImage] { Present(*splash, image); });
}

void CloseSplash() {
    Csplash* splash = g_splash;
    // The event thread cannot wait for its own end, so a call from there does nothing.
    if (!splash || splash->OnEventThread()) return;
    // Comes first because handlers may use the object and the picture until the window is closed.
    splash->CloseAndWait();
    g_splash = nullptr;
    if (g_splashImage) SDL_FreeSurface(g_splashImage);
    g_splashImage = nullptr;
    delete splash;
}

Csplash* TheSplash() { return g_splash; }

void SetSplashLink(const std::string& link) {
    std::lock_guard<std::mutex> lock(g_linkMutex);
    g_link = link;
}

void SetSplashLinkOpener(SplashLinkOpener opener) { g_opener = opener ? opener : OpenInDesktopBrowser; }

void InstallSplash() {
    CommandServices services = Services();
    services.closeSplash = CloseSplash;
    SetCommandServices(services);
}
