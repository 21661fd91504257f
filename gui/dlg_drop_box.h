// CDlgDropBox: the compact main window of user interface mode 3 (dialog 324).
// Its client area is an embedded image box showing the definition's picture,
// with a row of buttons and two combo boxes over it and a status bar below;
// files dropped on it are queued, a click on the picture starts or stops the
// queue, and while the queue runs it shows thumbnails and two progress bars.
// The definition (dropbox/default.xml, or a named file or URL) gives the
// picture, the size, the menus that each edit one preference, and catalogs of
// presets. GUI thread, except the drawing thread of the mosaic.
#pragma once

#include "core/media/scaler.h"
#include "gui/dlg_main_base.h"
#include "gui/drop_box_definition.h"
#include "gui/image_box.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CDlgDropBox : public CDlgMainBase, public CImageBox {
public:
    explicit CDlgDropBox(const std::string& dropBoxName);
    ~CDlgDropBox() override;

    // --- the main-window operations ---
    void SetCaption(const char* text) override;
    void ApplyUiMode() override;
    void ShowProgress(Task* task) override;
    void UpdateStats() override;
    WindowHandle CreateMainWindow() override;
    void OnTranscodeStarted(bool resumed) override;
    void OnTranscodeStopped() override;
    // Loads a definition from a path or URL (null: dropbox/default.xml when it exists).
    bool LoadXmlFile(const char* path) override;
    void ReleaseUi() override;
    void ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task) override;
    bool OnExit() override;

    // --- the window's handlers ---
    ControlBinding* GetBindings() override;
    bool OnInit() override;
    bool OnSelChanged(int id) override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnSize(int width, int height) override;
    bool OnButtonDown(uint32_t keys, int x, int y) override;
    bool OnPaint() override;
    // The image box's: the buttons are drawn again over the picture.
    void OnExpose() override;

    // --- own operations ---
    // The definition's text: fetched (status 200) and cleaned for a URL, read whole for a file; -1 on failure.
    long LoadDefinitionText(const char* name);
    // A picture from a file or a URL; null when it cannot be had.
    static SDL_Surface* LoadPicture(const std::string& name);
    void OnMenuSelected(int index);
    void ApplyPreset(int catalog, int preset);
    void StartDrawing();
    void StopDrawing();

    // What the loaded definition gave.
    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }
    int menuCount() const { return menus_; }
    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }
    const std::string& boundKey() const { return boundKey_; }
    int thumbnailCount() const { return count_; }

private:
    void ShowControls(bool show);
    void ReadProperties();
    void LoadBars();
    void LayOut();
    void DrawBackground();
    void DrawingLoop();
    bool PrepareMosaic(const PreviewFrameInfo& frame, Task& task);
    void AddThumbnail(const PreviewFrameInfo& frame);
    void BrowseOrLoad();

    std::unique_ptr<CXML> document_;
    std::string text_;    // the definition's whole text as read
    std::string xml_;     // its XML part
    std::string source_;  // the path or URL it came from
    std::string name_;
    SDL_Surface* background_ = nullptr;
    SDL_Surface* bar1_ = nullptr;
    SDL_Surface* bar2_ = nullptr;
    SDL_Surface* overlay_ = nullptr;
    // The mosaic.
    SDL_Surface* tile_ = nullptr;
    SDL_Rect tileRect_{0, 0, 0, 0};
    MosaicLayout mosaic_;
    int count_ = 0;
    bool mosaicReady_ = false;
    bool stopDrawing_ = false;
    int frameWidth_ = 0, frameHeight_ = 0, frameColorSpace_ = 0;  // what the mosaic was set up for
    int columns_ = 6;
    bool zoom_ = false;
    std::thread drawing_;
    std::mutex drawingMutex_;
    std::condition_variable drawingEvent_;
    bool drawingSignalled_ = false;
    Scaler scaler_;
    int menus_ = 0;
    int menuSelection_ = 0;
    int presetSelection_ = 0;
    int width_ = 0, height_ = 0;
    std::string dropBoxName_;  // as given at construction; stored at exit
    std::string boundKey_;
    ControlBinding bindings_[2] = {};
};
