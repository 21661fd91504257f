// CImageBox: a window that shows an SDL 1.2 surface. A top-level box is an SDL
// window of its own, served by its own event thread, which also runs the
// handlers below. An embedded box draws into a window of the GUI: its screen
// is an off-screen surface that each flip hands to that window, which paints
// it in its paint handler (PaintEmbedded); it has no event thread, and the
// window's own handlers take the input.
#pragma once

#include "gui/window_messages.h"

#include <SDL/SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class wxDC;

// SDL 1.2's video flag of a window without a frame.
inline constexpr uint32_t kSdlNoFrame = SDL_NOFRAME;

class CImageBox {
public:
    CImageBox() = default;
    virtual ~CImageBox();
    CImageBox(const CImageBox&) = delete;
    CImageBox& operator=(const CImageBox&) = delete;

    // --- called by the event loop, in slot order ---
    virtual void OnKeyDown(const SDL_keysym& key);
    virtual void OnMouseDown(int x, int y, int button);
    virtual void OnMouseUp(int x, int y, int button);
    virtual void OnQuit();
    // Shows the surface again.
    virtual void OnExpose();
    virtual void OnUserEvent(void* first, void* second);
    // A tick of the timer started with StartTimer.
    virtual void OnTimerTick();

    // A parent makes an embedded box; without one the box is a window with its
    // event thread. False after telling the user what failed.
    bool Create(int width, int height, uint32_t fillColour, int depth, const char* caption, WindowHandle parent);
    // Ends the box: an embedded one at once, a top-level one when its event
    // thread has seen the request (the thread frees what SDL made).
    void Close();
    // Close, then waits for the event thread to end. Not from the event thread.
    void CloseAndWait();

    // Fades the image into the screen at the rectangle (25 steps of 10 ms),
    // then blits it once more, opaque; the caller flips.
    void FadeIn(SDL_Surface* image, const SDL_Rect& rect);
    // The screen as drawn so far becomes what the window shows.
    void Flip();
    // Pushes a user event with two data pointers to the event thread; false
    // when no event thread takes it.
    bool PushUserEvent(void* first, void* second);
    // A tick every period to OnTimerTick on the event thread, until the box ends.
    bool StartTimer(int periodMs);
    // Runs the call on the event thread (where the SDL window may be used);
    // false when no event thread takes it.
    bool RunOnEventThread(std::function<void()> call);
    bool OnEventThread() const;

    // Paints what the last flip of an embedded box showed, at the window's origin.
    void PaintEmbedded(wxDC& dc);
    // The surface drawn on: fill, blit, then Flip. Guard it with screenMutex()
    // when another thread draws too.
    SDL_Surface* screen() const { return screen_.load(); }
    std::recursive_mutex& screenMutex() { return screenMutex_; }
    bool embedded() const { return embedded_; }
    bool hasEventThread() const { return thread_.joinable(); }
    // The event thread has ended its loop and freed what SDL made.
    bool ended() const { return threadEnded_.load(); }
    // The X window of a top-level box (the one its window manager sees); 0 for
    // none, kFullScreenWindow when SDL runs full screen.
    uint64_t windowHandle() const { return window_; }
    static constexpr uint64_t kFullScreenWindow = ~uint64_t{0};

    // A "PNG" resource of the resource library (a folder of numbered
    // pictures) as a surface; null when it is missing or unreadable.
    static SDL_Surface* LoadPngResource(const std::string& library, int id);

    uint32_t videoFlags = 0;  // set by the owner before Create

private:
    bool InitSdl();
    void EventLoop();
    void Dispatch(const SDL_Event& event);
    void EndSdl();
    void StopThread();
    bool PushEvent(int code, void* first, void* second);

    std::atomic<uint64_t> window_{0};
    int width_ = 0, height_ = 0, depth_ = 0;
    std::string caption_;
    std::atomic<SDL_Surface*> screen_{nullptr};
    bool embedded_ = false;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> threadEnded_{false};
    std::recursive_mutex screenMutex_;
    // Guards SDL's life on the event thread against pushes from other threads.
    std::mutex sdlMutex_;
    bool sdlRunning_ = false;
    SDL_TimerID timer_ = nullptr;
    // An embedded box's last flipped picture, RGB rows, and the window it goes to.
    std::mutex shownMutex_;
    std::vector<unsigned char> shown_;
    int shownWidth_ = 0, shownHeight_ = 0;
    WindowHandle parent_ = nullptr;
    // Repaints posted by other threads run only while the embedded picture lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The resource library's folder: "resources/" beside the program unless set.
const std::string& ResourceLibrary();
void SetResourceLibrary(const std::string& folder);
