#include "gui/frame_preview.h"

#include "core/media/color_space.h"
#include "core/media/scaler.h"
#include "core/prefs/pref_access.h"
#include "gui/dlg_preview.h"
#include "gui/gui_calls.h"
#include "gui/preview_fit.h"
#include "gui/refresh_request.h"
#include "gui/sdl_pictures.h"
#include "gui/splash.h"
#include "gui/startup_state.h"
#include "gui/thumb_strip.h"
#include "gui/window_xid.h"
#include "kzcommon/value_utils.h"
#include "platform/start_lock.h"

#include <wx/window.h>
// Xlib's macros (None, Status, ...) come after every other header.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kModeOff = 0, kModePanel = 1, kModeWindow = 2, kModeStrip = 3;
constexpr int kStopped = -1;
constexpr int kFailedStartsAllowed = 3;
constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 1000;
constexpr auto kDrawLockWait = std::chrono::milliseconds(100);
constexpr auto kSetUpLockWait = std::chrono::seconds(1);
// The codes of the SDL user events the other threads send the preview thread.
constexpr int kEventStop = 1, kEventFlip = 2;

// One preview: what its thread and the drawing threads share. The thread
// holds it as long as it runs, so nothing it uses goes while it runs.
struct PreviewSession {
    int mode = kModeOff;
    int frameWidth = 0, frameHeight = 0;
    int32_t colorSpace = 0;
    int displayWidth = 0, displayHeight = 0;
    int windowX = 0, windowY = 0;
    uint64_t hostWindow = 0;  // mode 1: the panel the picture is embedded in
    int stripRows = 0;
    std::string title;

    // Under the surface lock.
    std::unique_ptr<ThumbStrip> strip;
    std::unique_ptr<Scaler> scaler;
    SDL_Surface* frameSurface = nullptr;  // RGB24 frames of the picture's size, converted by a blit
    std::string caption;

    std::atomic<SDL_Surface*> screen{nullptr};
    std::atomic<uint64_t> window{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> flipPending{false};
};

struct FramePreviewModule {
    std::atomic<int> mode{kModeOff};
    std::shared_ptr<PreviewSession> session;  // GUI thread
    std::thread thread;                       // GUI thread
    int failedStarts = 0;
    bool starting = false;
    wxWindow* watchedPanel = nullptr;
    std::timed_mutex surfaceLock;
};

FramePreviewModule& Preview() {
    static FramePreviewModule module;
    return module;
}

bool PushUserEvent(int code) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    return SDL_PushEvent(&event) == 0;
}

// One flip request waits at a time; a refused one leaves room for the next.
void RequestFlip(PreviewSession& session) {
    if (!session.flipPending.exchange(true) && !PushUserEvent(kEventFlip)) session.flipPending = false;
}

// A live or kept frame into the picture area. Surface lock held.
void DrawLiveFrame(PreviewSession& session, const PreviewFrameInfo& frame) {
    SDL_Surface* screen = session.screen.load();
    if (!screen || !frame.frame) return;
    if (session.scaler) {
        if (frame.frameBytes < session.scaler->SourceFrameSize()) return;
        // Into the scaler's own padded buffer, then row by row into the screen, whose rows are padded.
        if (const uint8_t* picture = session.scaler->Convert(frame.frame))
            CopyRowsInto(screen, 0, 0, picture, session.displayWidth, session.displayHeight);
        return;
    }
    if (frame.frameBytes < frame.width * frame.height * 3) return;
    if (session.frameSurface) {
        CopyRowsInto(session.frameSurface, 0, 0, frame.frame, frame.width, frame.height);
        DrawAt(session.frameSurface, screen, 0, 0);
    } else {
        CopyRowsInto(screen, 0, 0, frame.frame, frame.width, frame.height);
    }
}

void FlipScreen(PreviewSession& session, std::string& shownCaption) {
    SDL_Surface* screen = session.screen.load();
    if (!screen) return;
    SDL_Flip(screen);
    if (session.caption != shownCaption) {
        shownCaption = session.caption;
        SDL_WM_SetCaption(shownCaption.c_str(), nullptr);
    }
}

// Mode 1: a plain X window of our own inside the panel, for SDL to draw
// into, so that SDL is the only client that takes its input.
struct EmbeddedWindow {
    Display* display = nullptr;
    Window window = 0;

    bool Create(const PreviewSession& session) {
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        window = XCreateSimpleWindow(display, static_cast<Window>(session.hostWindow), session.windowX,
                                     session.windowY, static_cast<unsigned>(session.displayWidth),
                                     static_cast<unsigned>(session.displayHeight), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        return window != 0;
    }
    void Destroy() {
        if (display && window) XDestroyWindow(display, window);
        if (display) XCloseDisplay(display);
        display = nullptr;
        window = 0;
    }
};

void HandleClick(PreviewSession& session, int x, int y, int button, std::string& shownCaption) {
    if (!session.strip) return;
    std::unique_lock<std::timed_mutex> lock(Preview().surfaceLock, std::defer_lock);
    if (!lock.try_lock_for(kDrawLockWait)) return;
    StripOnClick(*session.strip, x, y, button);
    FlipScreen(session, shownCaption);
}

// The event loop of a running preview; answers when it should end.
void RunEvents(PreviewSession& session) {
    std::string shownCaption = session.title;
    SDL_Event event;
    while (!session.stopRequested && SDL_WaitEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_SPACE) HandleClick(session, 0, 0, SDL_BUTTON_LEFT, shownCaption);
                break;
            case SDL_MOUSEBUTTONDOWN:
                HandleClick(session, event.button.x, event.button.y, event.button.button, shownCaption);
                break;
            case SDL_MOUSEBUTTONUP:
                if (session.mode == kModePanel || session.mode == kModeWindow) {
                    const int other = session.mode == kModePanel ? kModeWindow : kModePanel;
                    PostToGui([other] { SetPrefInt("overall.preview.mode", other); });
                    Preview().mode = kStopped;
                    return;
                }
                break;
            case SDL_QUIT:
                PostToGui([] {
                    SetPrefInt("overall.preview.mode", kModeOff);
                    RequestGuiRefresh(2, 0);
                });
                return;
            case SDL_USEREVENT:
                if (event.user.code == kEventStop) return;
                if (event.user.code == kEventFlip) {
                    session.flipPending = false;
                    std::unique_lock<std::timed_mutex> lock(Preview().surfaceLock, std::defer_lock);
                    if (lock.try_lock_for(kDrawLockWait)) FlipScreen(session, shownCaption);
                }
                break;
            default: break;
        }
    }
}

void FramePreviewThread(std::shared_ptr<PreviewSession> session) {
    EmbeddedWindow embedded;
    // Set only while SDL starts, so that no tool started meanwhile by another thread is given it for long.
    const bool embedding = session->mode == kModePanel && session->hostWindow && embedded.Create(*session);
    if (embedding) SetEnvironmentValue("SDL_WINDOWID", FormatInt(static_cast<int64_t>(embedded.window)).c_str());
    const Uint32 flags = session->mode == kModeWindow ? SDL_RESIZABLE : session->mode == kModePanel ? SDL_NOFRAME : 0;
    SDL_Surface* screen = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        screen = SDL_SetVideoMode(session->displayWidth, session->displayHeight + session->stripRows, 24,
                                  SDL_HWSURFACE | flags);
    if (embedding) UnsetEnvironmentValue("SDL_WINDOWID");
    // The frames are converted to B, G, R bytes: a screen of another layout would show wrong colours.
    if (!screen || !IsBgrSurface(screen)) {
        std::fprintf(stderr, "Couldn't set video mode: %s\n", screen ? "not a 24-bit BGR surface" : SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        embedded.Destroy();
        session->ended = true;
        return;
    }
    SDL_FillRect(screen, nullptr, 0);
    if (!(screen->flags & SDL_HWSURFACE)) std::fputs("Can't get hardware surface\n", stderr);
    SDL_WM_SetCaption(session->title.c_str(), nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) > 0) session->window = info.info.x11.window;
    SDL_Flip(screen);
    {
        std::lock_guard<std::timed_mutex> lock(Preview().surfaceLock);
        if (session->strip) session->strip->screen = screen;
        session->screen = screen;
    }
    RunEvents(*session);
    {
        // Every drawing thread holds the lock only briefly, so this waits for it.
        std::lock_guard<std::timed_mutex> lock(Preview().surfaceLock);
        session->screen = nullptr;
        if (session->strip) session->strip->screen = nullptr;
        if (session->frameSurface) SDL_FreeSurface(session->frameSurface);
        session->frameSurface = nullptr;
        session->window = 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        embedded.Destroy();
    }
    session->ended = true;
}

// Ends the preview thread and lets the session go. GUI thread.
void StopRunningPreview() {
    FramePreviewModule& module = Preview();
    std::shared_ptr<PreviewSession> session = std::move(module.session);
    if (!session) return;
    if (module.thread.joinable()) {
        session->stopRequested = true;
        for (int i = 0; i < 2 && !session->ended; ++i) {
            PushUserEvent(kEventStop);
            WaitPumping([&] { return session->ended.load(); }, kStopWaitMs);
        }
        // A thread that never ends keeps its session and frees it when it does.
        if (session->ended) module.thread.join();
        else module.thread.detach();
    }
    std::lock_guard<std::timed_mutex> lock(module.surfaceLock);
    session.reset();
    module.mode = kStopped;
}

void StopFramePreviewOnGui() {
    if (IsGuiThread()) StopRunningPreview();
    else SendToGui(StopRunningPreview);
}

bool ScreenRuns() {
    const std::shared_ptr<PreviewSession>& session = Preview().session;
    return session && session->screen.load() && !session->ended;
}

// A panel that goes while its picture plays first stops the preview, so the
// picture's window is never destroyed under SDL.
void WatchPanel(wxWindow* panel) {
    FramePreviewModule& module = Preview();
    if (!panel || panel == module.watchedPanel) return;
    module.watchedPanel = panel;
    panel->Bind(wxEVT_DESTROY, [panel](wxWindowDestroyEvent& event) {
        FramePreviewModule& m = Preview();
        if (event.GetEventObject() == panel) {
            if (m.session && m.session->hostWindow) StopRunningPreview();
            if (m.watchedPanel == panel) m.watchedPanel = nullptr;
        }
        event.Skip();
    });
}

// The X window of the panel, or of the nearest of its parents that has one
// (a picture control draws into its parent's), with the offset moved into it.
uint64_t NativeHost(wxWindow* panel, wxPoint& offset) {
    for (wxWindow* window = panel; window; window = window->GetParent()) {
        if (const uint64_t xid = GetWindowXid(window)) return xid;
        if (window->IsTopLevel()) break;
        offset += window->GetPosition();
    }
    return 0;
}

std::shared_ptr<PreviewSession> NewSession(const PreviewFrameInfo& frame, int mode) {
    auto session = std::make_shared<PreviewSession>();
    session->mode = mode;
    session->frameWidth = frame.width;
    session->frameHeight = frame.height;
    session->colorSpace = frame.colorSpace;
    session->displayWidth = frame.width;
    session->displayHeight = frame.height;
    session->title = TheStartup().caption;
    wxWindow* panel = PreviewPanel();
    if (mode == kModePanel && panel) {
        const wxSize area = panel->GetClientSize();
        const PreviewPlace place = FitPreviewPicture(frame.width, frame.height, area.x, area.y);
        if (place.width > 0 && place.height > 0) {
            session->displayWidth = place.width;
            session->displayHeight = place.height;
            wxPoint offset(place.x, place.y);
            session->hostWindow = NativeHost(panel, offset);
            session->windowX = offset.x;
            session->windowY = offset.y;
            WatchPanel(panel);
        }
    }
    if (mode == kModeStrip) {
        auto strip = std::make_unique<ThumbStrip>();
        if (InitThumbStrip(*strip, frame, GetPrefInt("overall.preview.array"),
                           GetPrefInt("overall.preview.stripInterval"))) {
            PreviewSession* owner = session.get();
            strip->frameHeight = session->displayHeight;
            strip->drawPicture = [owner](const PreviewFrameInfo& stored) { DrawLiveFrame(*owner, stored); };
            strip->flipScreen = [owner] { RequestFlip(*owner); };
            session->stripRows = session->displayHeight / strip->cellCount;
            session->strip = std::move(strip);
        }
    }
    return session;
}

// Whether the running preview was made for frames of another geometry.
bool GeometryChanged(const PreviewSession& session, const PreviewFrameInfo& frame) {
    return session.frameWidth != frame.width || session.frameHeight != frame.height ||
           session.colorSpace != frame.colorSpace;
}

}  // namespace

int StartFramePreview(const PreviewFrameInfo& frame) {
    if (frame.width <= 0 || frame.height <= 0) return -1;
    // The splash is an SDL window too, and SDL 1.2 has one video surface a process.
    CloseSplash();
    FramePreviewModule& module = Preview();
    SetFramePreviewStopper(StopFramePreviewOnGui);
    const int mode = GetPrefInt("overall.preview.mode");
    module.mode = mode;
    if (mode != kModePanel && mode != kModeWindow && mode != kModeStrip) return -1;
    if (!module.session || module.session->ended) {
        StopRunningPreview();
        module.mode = mode;
        module.session = NewSession(frame, mode);
        module.thread = std::thread(FramePreviewThread, module.session);
        std::shared_ptr<PreviewSession> session = module.session;
        module.starting = true;
        WaitPumping([&] { return session->screen.load() || session->ended; }, kStartWaitMs);
        module.starting = false;
        if (!session->screen.load()) {
            StopRunningPreview();
            return -1;
        }
    }
    PreviewSession& session = *module.session;
    const bool pictureSized = session.displayWidth == frame.width && session.displayHeight == frame.height;
    std::unique_lock<std::timed_mutex> lock(module.surfaceLock, std::defer_lock);
    if (!lock.try_lock_for(kSetUpLockWait)) return -1;
    if (frame.colorSpace == kColorRGB24 && pictureSized && !session.frameSurface) {
        session.frameSurface = CreateRgbSurface(frame.width, frame.height);
        if (session.frameSurface) SDL_FillRect(session.frameSurface, nullptr, 0);
    }
    if ((frame.colorSpace == kColorRGB24 || frame.colorSpace == kColorBGR24) && pictureSized) return 0;
    auto scaler = std::make_unique<Scaler>();
    scaler->SetSource(frame.width, frame.height, frame.colorSpace);
    scaler->SetTarget(session.displayWidth, session.displayHeight, kColorBGR24);
    const int algorithm = GetPrefInt("overall.preview.hq") ? 2 : 1;  // bilinear, else fast bilinear
    if (!scaler->Init(Scaler::AlgorithmFlags(algorithm, frame.width))) return -1;
    session.scaler = std::move(scaler);
    return 0;
}

void ShowFrameInPreview(const PreviewFrameInfo* frame, Task* task) {
    FramePreviewModule& module = Preview();
    if (!frame) {
        if (!task) StopFramePreviewOnGui();
        return;
    }
    if (module.starting) return;
    if (module.mode == kStopped) {
        StopRunningPreview();
        StartFramePreview(*frame);
        return;
    }
    // A restart for a new geometry draws at the second round; a third is not needed.
    for (int round = 0; round < 3; ++round) {
        if (!ScreenRuns()) {
            if (module.failedStarts > kFailedStartsAllowed) {
                SetPrefInt("overall.preview.mode", kModeOff);
                return;
            }
            // Switched off (by the user, or by closing the window): nothing to start.
            if (GetPrefInt("overall.preview.mode") == kModeOff) return;
            if (StartFramePreview(*frame) != 0) {
                ++module.failedStarts;
                return;
            }
        }
        if (!GeometryChanged(*module.session, *frame)) break;
        StopRunningPreview();
    }
    if (!ScreenRuns()) return;
    PreviewSession& session = *module.session;
    std::unique_lock<std::timed_mutex> lock(module.surfaceLock, std::defer_lock);
    const bool storedShown = session.strip && session.strip->showingStored;
    if (!storedShown && lock.try_lock_for(kDrawLockWait)) {
        DrawLiveFrame(session, *frame);
        lock.unlock();
    }
    if (session.strip && lock.try_lock_for(kDrawLockWait)) {
        if (session.screen.load()) StripAddFrame(*session.strip, *frame);
        lock.unlock();
    }
    if (lock.try_lock_for(kDrawLockWait)) {
        session.caption = "Frame #" + FormatInt(frame->frameNumber + 1);
        lock.unlock();
    }
    RequestFlip(session);
}

FramePreviewView CurrentFramePreview() {
    FramePreviewModule& module = Preview();
    FramePreviewView view;
    view.mode = module.mode;
    if (const std::shared_ptr<PreviewSession>& session = module.session) {
        view.threadRuns = module.thread.joinable() && !session->ended;
        view.window = session->window;
        if (SDL_Surface* screen = session->screen.load()) {
            view.width = screen->w;
            view.height = screen->h;
        }
    }
    return view;
}

bool WithPreviewStrip(void (*use)(ThumbStrip& strip, void* context), void* context) {
    FramePreviewModule& module = Preview();
    std::unique_lock<std::timed_mutex> lock(module.surfaceLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(1))) return false;
    if (!module.session || !module.session->strip || !module.session->screen.load()) return false;
    use(*module.session->strip, context);
    return true;
}
