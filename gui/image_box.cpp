/*
 * Shows an SDL picture in one of two ways. Without a parent, Create starts a thread whose
 * EventLoop owns the SDL window; other threads hand it work as events through PushEvent, and the
 * loop shuts SDL down itself once quit_ is set. With a parent there is no thread: drawing goes to
 * an off-screen surface, Flip copies it into shown_, and the parent paints that copy through
 * PaintEmbedded. screenMutex_ guards the drawing surface, sdlMutex_ the span in which SDL takes
 * events, and shownMutex_ the copied pixels.
 */
#include "gui/image_box.h"

#include "gui/gui_calls.h"
#include "gui/message_box.h"
#include "gui/x11_window_ops.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/start_lock.h"

#include <SDL/SDL_image.h>
#include <SDL/SDL_syswm.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <system_error>

namespace {

// User-event codes: 0 is the owners' own (OnUserEvent); the others are the box's.
enum UserEventCode : int {
    CodeOwner = 0,
    CodeCall = 1,  // data1: a heap std::function<void()> that the event thread runs and frees
    CodeTick = 2,
};

constexpr int kSurfaceWaits = 50;
constexpr int kSurfaceWaitMs = 100;
constexpr int kFadeFirstAlpha = 5, kFadeLastAlpha = 245, kFadeAlphaStep = 10;
constexpr int kFadeStepMs = 10;
constexpr uint32_t kWhite = 0xffffff;

std::string& LibraryFolder() {
    static std::string folder = GetAppPath() + "resources/";
    return folder;
}

// The user is told from the GUI thread, without holding up the caller.
void Tell(const char* text) {
    PostToGui([message = std::string(text)] { ShowMessageBox(nullptr, message.c_str(), "", wxOK); });
}

// Takes 0xRRGGBB: 0xff8000 gives red 255, green 128, blue 0. The surface's own format decides the
// pixel value, since SDL_ANYFORMAT may give another depth than the one asked for.
uint32_t MapColour(SDL_Surface* surface, uint32_t rgb) {
    return SDL_MapRGB(surface->format, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                      static_cast<uint8_t>(rgb));
}

// SDL runs this on its timer thread, so it only queues a tick and leaves OnTimerTick to the event
// thread. Returning the interval keeps the timer going; 0 would end it.
Uint32 TimerCallback(Uint32 interval, void*) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = CodeTick;
    SDL_PushEvent(&event);
    return interval;
}

// The calls queued to the event thread that it did not run before SDL ended.
void FreeQueuedCalls() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENTMASK(SDL_USEREVENT)) > 0)
        if (event.user.code == CodeCall) delete static_cast<std::function<void()>*>(event.user.data1);
}

}  // namespace

const std::string& ResourceLibrary() { return LibraryFolder(); }
void SetResourceLibrary(const std::string& folder) { LibraryFolder() = folder; }

CImageBox::~CImageBox() {
    if (embedded_) Close();
    StopThread();
}

void CImageBox::OnKeyDown(const SDL_keysym&) {}
void CImageBox::OnMouseDown(int, int, int) {}
void CImageBox::OnMouseUp(int, int, int) {}
void CImageBox::OnQuit() {}
void CImageBox::OnExpose() { Flip(); }
void CImageBox::OnUserEvent(void*, void*) {}
void CImageBox::OnTimerTick() {}

bool CImageBox::Create(int width, int height, uint32_t fillColour, int depth, const char* caption,
                       WindowHandle parent) {
    width_ = width;
    height_ = height;
    depth_ = depth;
    if (embedded_) Close();
    StopThread();
    // Reset only after the old thread has been joined; a flag left set would end the new loop at
    // once.
    quit_ = false;
    threadEnded_ = false;
    if (parent) {
        // The picture is composed off-screen and painted by the parent: SDL
        // keeps one video surface per process, and GTK owns the window's input.
        screen_ = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xff0000, 0xff00, 0xff, 0);
        if (!screen_) {
            Tell("SDL_SetVideoMode error");
            return false;
        }
        embedded_ = true;
        parent_ = parent;
    } else {
        // SDL would draw into the window this variable names instead of opening its own.
        UnsetEnvironmentValue("SDL_WINDOWID");
        embedded_ = false;
        caption_ = caption ? caption : "";
        try {
            thread_ = std::thread([this] { EventLoop(); });
        } catch (const std::system_error&) {
            Tell("Error creating message thread");
            return false;
        }
        // Waits at most 50 * 100 = 5000 ms. A failed InitSdl sets threadEnded_, which ends the
        // wait early, and pumping lets calls for the GUI thread run meanwhile.
        WaitPumping([this] { return screen_ != nullptr || threadEnded_.load(); }, kSurfaceWaits * kSurfaceWaitMs);
        if (!screen_) {
            Tell("SDL window not created");
            StopThread();
            return false;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(screenMutex_);
        SDL_FillRect(screen_, nullptr, MapColour(screen_, fillColour));
    }
    if (embedded_) Flip();
    return true;
}

// Runs on the event thread, because SDL ties the window and its events to the thread that set the
// video mode. screen_ is set last: Create waits for it and may then rely on window_.
bool CImageBox::InitSdl() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) != 0) {
        Tell("Error init SDL");
        return false;
    }
    SDL_Surface* screen = SDL_SetVideoMode(width_, height_, depth_, videoFlags | SDL_HWSURFACE | SDL_ANYFORMAT);
    if (!screen) {
        Tell("SDL_SetVideoMode error");
        SDL_Quit();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(sdlMutex_);
        // From here on PushEvent accepts events; earlier ones are refused.
        sdlRunning_ = true;
    }
    if (!caption_.empty()) SDL_WM_SetCaption(caption_.c_str(), caption_.c_str());
    if (videoFlags & SDL_FULLSCREEN) {
        window_ = kFullScreenWindow;
    } else {
        SDL_SysWMinfo info;
        // SDL_GetWMInfo needs the version filled in beforehand, or it refuses the request.
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) > 0) window_ = info.info.x11.wmwindow;
        // Hidden until its owner shows it, at the top left with the asked client size.
        ShowXWindow(window_, false);
        MoveResizeXWindow(window_, 0, 0, width_, height_);
    }
    screen_ = screen;
    return true;
}

void CImageBox::EventLoop() {
    if (!screen_ && !InitSdl()) {
        threadEnded_ = true;
        return;
    }
    while (!quit_) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) break;
        Dispatch(event);
    }
    EndSdl();
    // Set as the last step, so whoever waits for it finds SDL already shut down and the join
    // short.
    threadEnded_ = true;
}

void CImageBox::Dispatch(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: OnKeyDown(event.key.keysym); break;
        case SDL_MOUSEBUTTONDOWN: OnMouseDown(event.button.x, event.button.y, event.button.button); break;
        case SDL_MOUSEBUTTONUP: OnMouseUp(event.button.x, event.button.y, event.button.button); break;
        case SDL_QUIT:
            if (window_) OnQuit();
            break;
        case SDL_VIDEOEXPOSE: OnExpose(); break;
        case SDL_USEREVENT:
            if (event.user.code == CodeCall) {
                // The pointer takes the call over before quit_ is tested, so a call skipped during
                // closing is freed too.
                std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(event.user.data1));
                if (!quit_) (*call)();
            } else if (event.user.code == CodeTick) {
                if (!quit_) OnTimerTick();
            } else {
                // Close and StopThread wake the loop with an owner event whose two pointers are
                // null, so an override of OnUserEvent must accept nulls.
                OnUserEvent(event.user.data1, event.user.data2);
            }
            break;
        default: break;
    }
}

void CImageBox::EndSdl() {
    // Held to the end, so no PushEvent can slip a call in between freeing the queue and SDL_Quit.
    // The timer goes first, because its callback pushes without this lock.
    std::lock_guard<std::mutex> lock(sdlMutex_);
    if (timer_) SDL_RemoveTimer(timer_);
    timer_ = nullptr;
    FreeQueuedCalls();
    {
        std::lock_guard<std::recursive_mutex> screenLock(screenMutex_);
        // The screen surface is SDL's own: SDL_Quit frees it with the window.
        screen_ = nullptr;
    }
    window_ = 0;
    sdlRunning_ = false;
    SDL_Quit();
}

void CImageBox::Close() {
    quit_ = true;
    if (embedded_) {
        std::lock_guard<std::recursive_mutex> lock(screenMutex_);
        if (screen_) SDL_FreeSurface(screen_);
        screen_ = nullptr;
        embedded_ = false;
        {
            std::lock_guard<std::mutex> shown(shownMutex_);
            shown_.clear();
            shownWidth_ = shownHeight_ = 0;
        }
        // Replacing the token expires the weak pointers held by refreshes that Flip has already
        // posted, so these no longer touch the old parent.
        alive_ = std::make_shared<int>(0);
        if (parent_ && IsGuiThread()) parent_->Refresh(false);
        parent_ = nullptr;
        return;
    }
    // Wakes the loop, which sees the quit flag.
    PushUserEvent(nullptr, nullptr);
}

void CImageBox::CloseAndWait() {
    Close();
    StopThread();
}

// Ends the event thread from outside: raise the flag, wake the loop, wait, join. Called on the
// event thread itself it returns early, since a thread cannot join itself.
void CImageBox::StopThread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) return;  // the loop ends by its quit flag
    quit_ = true;
    PushUserEvent(nullptr, nullptr);
    // The thread may be telling the GUI thread something meanwhile.
    WaitPumping([this] { return threadEnded_.load(); }, -1);
    thread_.join();
}

// The running test and the push share one lock, so SDL cannot shut down between them. False means
// that the event was not queued and the caller still owns what the pointers refer to.
bool CImageBox::PushEvent(int code, void* first, void* second) {
    std::lock_guard<std::mutex> lock(sdlMutex_);
    if (!sdlRunning_) return false;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    event.user.data1 = first;
    event.user.data2 = second;
    return SDL_PushEvent(&event) == 0;
}

bool CImageBox::PushUserEvent(void* first, void* second) { return PushEvent(CodeOwner, first, second); }

// Ownership of the heap copy passes to the queue only when the push succeeds; otherwise it is
// deleted here. True means queued, not yet run.
bool CImageBox::RunOnEventThread(std::function<void()> call) {
    auto* queued = new std::function<void()>(std::move(call));
    if (PushEvent(CodeCall, queued, nullptr)) return true;
    delete queued;
    return false;
}

bool CImageBox::OnEventThread() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }

// timer_ is changed only on the event thread, here and in EndSdl, so it needs no lock. A second
// start replaces the running timer; the result tells only whether the request was queued.
bool CImageBox::StartTimer(int periodMs) {
    return RunOnEventThread([this, periodMs] {
        if (timer_) SDL_RemoveTimer(timer_);
        timer_ = SDL_AddTimer(static_cast<Uint32>(periodMs), TimerCallback, nullptr);
    });
}

void CImageBox::FadeIn(SDL_Surface* image, const SDL_Rect& rect) {
    if (!image) return;
    std::lock_guard<std::recursive_mutex> lock(screenMutex_);
    if (!screen_) return;
    // Alpha runs 5, 15, ... 245, which is 25 steps and at least 250 ms of delays. The white fill
    // before each blit keeps the steps from adding up on one another.
    for (int alpha = kFadeFirstAlpha; alpha <= kFadeLastAlpha; alpha += kFadeAlphaStep) {
        SDL_SetAlpha(image, SDL_SRCALPHA, static_cast<Uint8>(alpha));
        // Copied afresh for each call because SDL may write the clipped rectangle back into its
        // argument.
        SDL_Rect area = rect;
        SDL_FillRect(screen_, &area, MapColour(screen_, kWhite));
        area = rect;
        SDL_BlitSurface(image, nullptr, screen_, &area);
        Flip();
        SDL_Delay(kFadeStepMs);
    }
    // Turns blending off again, so the blit below copies the image at full strength.
    SDL_SetAlpha(image, 0, SDL_ALPHA_OPAQUE);
    SDL_Rect area = rect;
    SDL_BlitSurface(image, nullptr, screen_, &area);
}

// With an own window, a call from another thread queues itself to the event thread and returns
// before the picture shows. Embedded, it takes a snapshot that the GUI thread can paint without
// waiting for screenMutex_.
void CImageBox::Flip() {
    if (!embedded_) {
        // SDL's X connection belongs to the event thread.
        if (OnEventThread()) {
            std::lock_guard<std::recursive_mutex> lock(screenMutex_);
            if (screen_) SDL_Flip(screen_);
        } else {
            RunOnEventThread([this] { Flip(); });
        }
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(screenMutex_);
        if (!screen_) return;
        std::lock_guard<std::mutex> shown(shownMutex_);
        shownWidth_ = screen_.load()->w;
        shownHeight_ = screen_.load()->h;
        // Three bytes a pixel: 100 x 50 needs 15000. A pixel 0xff8040 is stored as ff, 80, 40, the
        // red, green, blue order wxImage expects.
        shown_.resize(static_cast<size_t>(shownWidth_) * shownHeight_ * 3);
        SDL_LockSurface(screen_);
        unsigned char* out = shown_.data();
        for (int y = 0; y < shownHeight_; ++y) {
            // Rows are found by pitch, which may be larger than width * 4.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(screen_.load()->pixels) +
                                                                static_cast<size_t>(y) * screen_.load()->pitch);
            for (int x = 0; x < shownWidth_; ++x) {
                *out++ = static_cast<unsigned char>(row[x] >> 16);
                *out++ = static_cast<unsigned char>(row[x] >> 8);
                *out++ = static_cast<unsigned char>(row[x]);
            }
        }
        SDL_UnlockSurface(screen_);
    }
    if (IsGuiThread()) {
        if (parent_) parent_->Refresh(false);
        return;
    }
    // Captures the parent and a weak token instead of this, so the call can run after the box is
    // gone.
    PostToGui([parent = parent_, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock() && parent) parent->Refresh(false);
    });
}

void CImageBox::PaintEmbedded(wxDC& dc) {
    std::lock_guard<std::mutex> lock(shownMutex_);
    // Empty before the first Flip and after Close; nothing is drawn then.
    if (shown_.empty()) return;
    // wxImage takes the copy it is given and frees it with malloc's free.
    auto* copy = static_cast<unsigned char*>(std::malloc(shown_.size()));
    if (!copy) return;
    std::copy(shown_.begin(), shown_.end(), copy);
    wxImage image(shownWidth_, shownHeight_, copy);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

// The name is joined without a separator, so library must end in a slash: "resources/" and 12 give
// "resources/12.png". The caller owns the surface and frees it with SDL_FreeSurface; null means a
// missing or unreadable file.
SDL_Surface* CImageBox::LoadPngResource(const std::string& library, int id) {
    const std::string path = library + FormatInt(id) + ".png";
    return FileExist(path.c_str()) ? IMG_Load(path.c_str()) : nullptr;
}
