/*
 * Runs the crop window, in which a rectangle is chosen over a playing picture and then written to
 * a task. Open copies the task's crop into geometry_; dragging, typed text, list choices and the
 * detection timer all change that copy. CCropper::SetCrop constrains it and brings the texts and
 * child windows into line. The flags updating and layoutBusy_ keep those writes from coming back
 * as user input. The task receives the result only through ApplyCrop, and it stays held from Open
 * until EndWindow.
 */
#include "gui/cropper.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"
#include "gui/picture_text.h"
#include "gui/player_preview.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "gui/resources.h"
#include "gui/window_route.h"
#include "kzcommon/value_utils.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

namespace {

// The frame's sizing border: GTK has no resizable child frames, so the frame
// is a panel whose border the user drags.
constexpr int kBorder = 4;
constexpr int kFrameLeft = 8, kFrameTop = 10;
constexpr uintptr_t kDetectTimer = 0;
constexpr int32_t kColorKey = 16;

constexpr int kModeList = 1197, kCoordinateEdit = 1117, kDividableCombo = 1072, kScaleList = 1073;
constexpr int kAspectEdit = 1153, kPixelsEdit = 1154, kDone = 1, kPlayPause = 3, kForward = 4, kBackward = 1196;
constexpr int kTips = 1199, kPictureArea = 1198;

std::string RatioText(double ratio) { return FormatFixed(ratio, 3) + ":1"; }

}  // namespace

CCropper& TheCropper() {
    static CCropper cropper;
    return cropper;
}

int OpenCropperForTask(WindowHandle owner, Task* task) {
    // Both numbers become floats before the division, since 16 / 9 in integers would be 1. A ratio
    // of 0 means free cropping.
    const float ratio = GetPrefInt("overall.video.ar") >= 2 && GetPrefInt("overall.video.arDen") != 0
                            ? static_cast<float>(GetPrefInt("overall.video.arNum")) /
                                  static_cast<float>(GetPrefInt("overall.video.arDen"))
                            : 0.0f;
    return TheCropper().Open(owner, task, ratio);
}

bool CVideoCropper::OnMove(intptr_t) {
    if (cropper) cropper->UpdateFromWindows();
    return false;
}

CCropper::CCropper() { templateId = DialogCropper; }

int CCropper::Open(WindowHandle parent, Task* task, float aspectRatio) {
    // One window serves the whole program, so a call while it is open changes nothing and returns
    // 0, as does a task without video.
    if (hwnd || !task || task->videoStreams.empty()) return 0;
    const VideoStreamInfo& stream = task->videoStreams.front();
    if (stream.width <= 0 || stream.height <= 0) return -1;
    geometry_ = CropGeometry{};
    geometry_.sourceWidth = stream.width;
    geometry_.sourceHeight = stream.height;
    geometry_.x = static_cast<int32_t>(task->cropLeft);
    geometry_.y = static_cast<int32_t>(task->cropTop);
    // A stored width or height of 0 means no crop, so the rectangle starts at the full source
    // size.
    geometry_.width = task->cropWidth ? static_cast<int32_t>(task->cropWidth) : stream.width;
    geometry_.height = task->cropHeight ? static_cast<int32_t>(task->cropHeight) : stream.height;
    geometry_.aspectRatio = aspectRatio;
    // Held while the window is open, so that a task removed meanwhile is never written once freed.
    HoldTask(task);
    task_ = task;
    // Raised before the dialog exists, because filling its fields and creating its child windows
    // can raise edit and move events while the rectangle is not yet laid out.
    layoutBusy_ = true;
    applied_ = false;
    (void)parent;  // a top-level window of its own: wx dialogs cannot be re-owned by a handle
    if (!CreateDialog(&ProgramModule(), templateId, nullptr) || !hwnd) {
        ReleaseTask(task_);
        task_ = nullptr;
        return 0;
    }
    if (aspectRatio > 0) {
        // With a given ratio the task's earlier crop is replaced by the largest centred rectangle
        // of that ratio.
        geometry_.FitRatio();
        SetItemText(kAspectEdit, RatioText(aspectRatio).c_str());
    }
    SetCropMode(aspectRatio > 0 ? KeepAspectRatio : FreeCropping);
    LayoutCropWindows();
    layoutBusy_ = false;
    SetCrop(geometry_.width, geometry_.height, 0, true);
    hwnd->Show();
    detecting_ = StartCropDetect(task, picture_.hwnd, kColorKey) == 0;
    // The window stays open in this case and can still be used by hand; only automatic detection
    // is missing.
    if (!detecting_) return -1;
    SetTimer(kDetectTimer, 1000);
    return 0;
}

bool CCropper::OnInit() {
    // The order of these entries must match the CropMode values, because OnSelChange passes the
    // list index straight to SetCropMode.
    FillCombo(kModeList, "Free Cropping|Keep Aspect Ratio|Fit Width|Fit Height|Auto Detect",
              geometry_.aspectRatio > 0 ? KeepAspectRatio : FreeCropping);
    FillCombo(kScaleList, "1:1|2:1|3:1|4:1|8:1|16:1", 0);
    FillCombo(kDividableCombo, "1|2|4|8|16", 0);
    // Keeps the handlers quiet while the text is set; the step is therefore assigned directly
    // below.
    ++updating;
    SetItemText(kDividableCombo, "8");
    --updating;
    geometry_.dividable = 8;
    SetItemText(kTips, GuiText("CROP_TIPS"));
    // Narrow sources get a fixed width of 610 and wider ones a margin of 40: a source 1920 wide
    // gives 1960.
    const int width = geometry_.sourceWidth < 570 ? 610 : geometry_.sourceWidth + 40;
    hwnd->SetClientSize(width, geometry_.sourceHeight + 218);
    hwnd->Move(0, 0);
    if (WindowHandle area = GetItem(kPictureArea)) {
        area->SetSize(5, 143, width - 10, geometry_.sourceHeight + 218 - 148);
        area->Lower();
    }
    // Three nested windows show the crop: the coloured frame holds the viewport, and the viewport
    // holds the whole picture and clips it. What remains visible is the crop. Moving the picture
    // changes its position, and resizing the viewport changes its size.
    frame_ = new wxPanel(hwnd, wxID_ANY);
    frame_->SetBackgroundColour(wxColour(255, 200, 0));
    viewport_ = new wxPanel(frame_, wxID_ANY);
    picture_.cropper = this;
    picture_.movable = true;
    picture_.Create(viewport_, StyleVisible);
    // The viewport covers the inside of the frame, so these events come from the border alone.
    frame_->Bind(wxEVT_LEFT_DOWN, &CCropper::OnFrameMouse, this);
    frame_->Bind(wxEVT_LEFT_UP, &CCropper::OnFrameMouse, this);
    frame_->Bind(wxEVT_MOTION, &CCropper::OnFrameMouse, this);
    return true;
}

// Places the windows from geometry_, the reverse of UpdateFromWindows. At scale 2, a crop of
// 640x480 at 100,60 gives a viewport of 320x240, a frame of 328x248 and the picture at -50,-30.
void CCropper::LayoutCropWindows() {
    if (!frame_) return;
    // Moving the picture would otherwise call UpdateFromWindows halfway through. The flag is
    // cleared at the end, not restored, so a caller that needs it afterwards must set it again.
    layoutBusy_ = true;
    const int scale = geometry_.displayScale > 0 ? geometry_.displayScale : 1;
    const wxPoint area = GetItem(kPictureArea) ? GetItem(kPictureArea)->GetPosition() : wxPoint(5, 143);
    const wxSize inner(geometry_.width / scale, geometry_.height / scale);
    frame_->SetSize(area.x + kFrameLeft, area.y + kFrameTop, inner.x + 2 * kBorder, inner.y + 2 * kBorder);
    viewport_->SetSize(kBorder, kBorder, inner.x, inner.y);
    picture_.MoveTo(-(geometry_.x / scale), -(geometry_.y / scale), geometry_.sourceWidth / scale,
                    geometry_.sourceHeight / scale);
    frame_->Raise();
    layoutBusy_ = false;
}

void CCropper::UpdateFromWindows() {
    if (layoutBusy_ || !viewport_ || !picture_.hwnd) return;
    const wxPoint at = picture_.hwnd->GetPosition();
    const wxSize inner = viewport_->GetSize();
    geometry_.FromWindows(at.x, at.y, inner.x, inner.y);
    // Run again through this class's SetCrop to refresh the texts and fit the windows to the
    // rounded size, which makes a dragged frame move in steps.
    SetCrop(geometry_.width, geometry_.height, 0, true);
}

void CCropper::SetCrop(int32_t width, int32_t height, uint32_t flags, bool relayout) {
    geometry_.SetCrop(width, height, flags);
    const CropGeometry& g = geometry_;
    ++updating;
    layoutBusy_ = true;
    SetItemText(kCoordinateEdit,
                (FormatInt(g.x) + ":" + FormatInt(g.y) + ":" + FormatInt(g.width) + ":" + FormatInt(g.height)).c_str());
    // Without a fixed ratio the field reports the rectangle's own ratio. With one it is left
    // alone, so a ratio being typed is not overwritten.
    if (g.aspectRatio <= 0 && g.height > 0) SetItemText(kAspectEdit, RatioText(double(g.width) / g.height).c_str());
    // Computed in double, so large sizes cannot overflow; 1920x1080 is 2.07 million pixels.
    SetItemText(kPixelsEdit, (FormatFixed(double(g.width) * g.height / 1000000.0, 2) + "M").c_str());
    layoutBusy_ = false;
    --updating;
    if (relayout) LayoutCropWindows();
}

void CCropper::SetCropMode(int mode) {
    geometry_.mode = mode;
    auto* aspect = dynamic_cast<wxTextCtrl*>(GetItem(kAspectEdit));
    if (aspect) aspect->SetEditable(mode != AutoDetect);
    switch (mode) {
        case FreeCropping:
        case AutoDetect: geometry_.aspectRatio = 0; break;
        case KeepAspectRatio:
            // The ratio comes from the current rectangle, not from the text. A 1920x1080 source
            // opened at 2.35 is rounded to 1920x816, so the ratio kept is about 2.353.
            geometry_.aspectRatio = geometry_.height > 0 ? float(geometry_.width) / float(geometry_.height) : 0;
            break;
        default:
            geometry_.aspectRatio = ReadCropAspect(GetItemText(kAspectEdit).c_str());
            // With a ratio above 0 the fit modes derive both sizes from the source, so the zeros
            // are not used.
            SetCrop(0, 0, 0, true);
            break;
    }
}

bool CCropper::OnEditChange(int id, int, WindowHandle) {
    if (updating || layoutBusy_) return false;
    if (id == kCoordinateEdit) {
        int32_t crop[4] = {};
        // Text that does not parse, such as a half-typed rectangle, leaves the crop unchanged.
        if (!ParseCropText(GetItemText(id).substr(0, 31), crop)) return true;
        geometry_.x = crop[0];
        geometry_.y = crop[1];
        // The typed ratio takes effect only while a ratio is being kept; in free cropping the
        // field is just a display.
        SetCrop(crop[2], crop[3], 0, true);
    } else if (id == kAspectEdit && geometry_.aspectRatio > 0) {
        if (const float ratio = ReadCropAspect(GetItemText(id).c_str()); ratio > 0) {
            geometry_.aspectRatio = ratio;
            SetCrop(geometry_.width, geometry_.height, 0, true);
        }
    }
    return true;
}

bool CCropper::OnSelChange(int id, int, WindowHandle) {
    if (updating) return false;
    if (id == kDividableCombo) {
        const std::string text = GetComboText(id, -1);
        if (!text.empty() && ParseLeadingInt(text) > 0) geometry_.dividable = ParseLeadingInt(text);
        // Works from the current rectangle, so rounding adds up: in free cropping a height of 1080
        // drops to 1072 at step 16 and does not return to 1080 at step 8.
        SetCrop(geometry_.width, geometry_.height, 0, true);
    } else if (id == kScaleList) {
        if (const int scale = ParseLeadingInt(GetComboText(id, -1)); scale > 0) geometry_.displayScale = scale;
        // The scale affects only the display; the rectangle stays in source pixels.
        LayoutCropWindows();
    } else if (id == kModeList) {
        SetCropMode(GetCurSel(id));
    }
    return true;
}

bool CCropper::OnClicked(int id, int, WindowHandle) {
    switch (id) {
        case kDone:
            ApplyCrop();
            // Set before closing so that OnClose does not ask about a crop that was already
            // confirmed.
            applied_ = true;
            SendWindowMessage(hwnd, MsgClose, 0, 0);
            return true;
        case kPlayPause: TogglePreviewPause(); return true;
        case kForward: SeekPreview(10, 0); return true;
        case kBackward: SeekPreview(-10, 0); return true;
        default: return false;
    }
}

bool CCropper::OnTimer(uintptr_t id) {
    if (id != kDetectTimer || geometry_.mode != AutoDetect || GetPreviewStatus(1) != 1) return true;
    DetectedCrop rect;
    // False reads the current result and lets detection continue; EndWindow passes true to end it.
    // A size of 0 or less is skipped and the rectangle stays as it is.
    GetCropResult(&rect, false);
    if (rect.width <= 0 || rect.height <= 0) return true;
    geometry_.x = rect.x;
    geometry_.y = rect.y;
    SetCrop(rect.width, rect.height, 0, true);
    return true;
}

void CCropper::ApplyCrop() {
    // A task that started meanwhile is left alone: its job reads these fields without a lock.
    if (!task_ || task_->job) return;
    int32_t crop[4] = {geometry_.x, geometry_.y, geometry_.width, geometry_.height};
    // Done before the casts below, because a negative offset would turn into a huge unsigned
    // number: -4 becomes 4294967292.
    CutCropToSource(crop, geometry_.sourceWidth, geometry_.sourceHeight);
    task_->cropLeft = static_cast<uint32_t>(crop[0]);
    task_->cropTop = static_cast<uint32_t>(crop[1]);
    task_->cropWidth = static_cast<uint32_t>(crop[2]);
    task_->cropHeight = static_cast<uint32_t>(crop[3]);
    SetPrefInt("videofilter.crop.mode", 1);
    RequestGuiRefresh(1, 0);
}

bool CCropper::OnClose() {
    if (!applied_ &&
        ShowMessageBox(hwnd, GuiText("CROP_CONFIRM"), "Confirm", wxYES_NO | wxICON_QUESTION) == wxID_YES)
        ApplyCrop();
    EndWindow();
    return true;
}

void CCropper::EndWindow() {
    if (!hwnd) return;
    hwnd->Hide();
    KillTimer(kDetectTimer);
    // The player goes before its picture window (it dies of BadWindow otherwise).
    if (detecting_) {
        DetectedCrop ignored;
        GetCropResult(&ignored, true);
        detecting_ = false;
    }
    picture_.Destroy();
    // The framework ends the dialog and the frame after this.
    frame_ = viewport_ = nullptr;
    // Balances the HoldTask in Open. Clearing the pointer keeps a second call from releasing the
    // task twice.
    if (task_) ReleaseTask(task_);
    task_ = nullptr;
}

void CCropper::OnFrameMouse(wxMouseEvent& event) {
    if (event.LeftDown()) {
        sizing_ = true;
        // Start point and later positions are taken in screen coordinates, so they stay comparable
        // while the frame changes under the mouse.
        dragStart_ = frame_->ClientToScreen(event.GetPosition());
        sizeOrigin_ = viewport_->GetSize();
        // Capture keeps the drag going when the pointer leaves the thin border.
        frame_->CaptureMouse();
    } else if (event.LeftUp() && sizing_) {
        sizing_ = false;
        if (frame_->HasCapture()) frame_->ReleaseMouse();
    } else if (event.Dragging() && sizing_) {
        const wxPoint moved = frame_->ClientToScreen(event.GetPosition()) - dragStart_;
        // The size is always worked out from where the drag began, because UpdateFromWindows
        // rounds it after each move. At scale 1 with a step of 8, successive moves of 3 pixels
        // would each be rounded away, whereas their total of 9 adds a step. The minimum of 1 keeps
        // the size positive when the drag passes the top or left edge.
        viewport_->SetSize(std::max(1, sizeOrigin_.x + moved.x), std::max(1, sizeOrigin_.y + moved.y));
        UpdateFromWindows();
    }
}
