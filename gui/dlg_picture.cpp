/*
 * Runs the picture option page: frame rate, size, crop and aspect ratio. A value may live in the
 * preferences or in the tasks: PictureGlobalCheck decides this for the size, perTaskFrameRate for
 * the frame rate, and crop rectangles are stored in the tasks. OnUpdate shows the values from
 * whichever place applies. Picked and typed text both end in ApplyText, which parses it, stores it
 * and requests a refresh. EditMarker keeps that refresh from overwriting the combo in use, and the
 * updating counter marks changes the page makes itself.
 */
#include "gui/dlg_picture.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"
#include "gui/picture_sub_pages.h"
#include "gui/picture_text.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "gui/selected_tasks.h"
#include "gui/tab_strip.h"
#include "kzcommon/value_utils.h"

#include <wx/checkbox.h>
#include <wx/choice.h>

#include <limits>

namespace {

// The frame-rate combo is left unbound: bound to the bool that switches the
// rate filter, picking its first preset would switch the filter off.
ControlBinding g_bindings[] = {
    {.id = PictureDecreaseOnlyCheck, .key = "videofilter.frame.decreaseOnly"},
    {.id = PictureAspectModeList, .key = "overall.video.ar"},
    {.id = PictureFilterStageList, .key = "videofilter.generic.applicator"},
    {.id = PictureCspList, .key = "overall.video.csp"},
    {},
};

// The position of a title is the index passed to CreateEffectsSubTab, so the two must keep the
// same order.
constexpr const char* kSubTabTitles[] = {"effects", "scale", "thumbnails", "video_stack", "delogo"};

void RequestDeferredRefresh() { RequestGuiRefresh(3, 6); }

// Gives null when the control is absent or is no check box, so callers test the result.
wxCheckBox* CheckBoxOf(CWindow& page, int id) { return dynamic_cast<wxCheckBox*>(page.GetItem(id)); }

// The first video stream of the focused task (row 0 when none has the focus), or null.
const VideoStreamInfo* FocusedVideoStream() {
    const int focused = TheFileList().hwnd ? TheFileList().FocusedRow() : -1;
    const Task* task = GetTask(focused >= 0 ? focused : 0);
    return task && !task->videoStreams.empty() ? &task->videoStreams.front() : nullptr;
}

// The order of the keys matters: a row's position is its meaning to the code that reads the
// selection, as with the aspect modes in OnUpdate and ApplySize.
void ReplaceItems(CWindow& page, int id, std::initializer_list<const char*> keys) {
    auto* list = dynamic_cast<wxChoice*>(page.GetItem(id));
    if (!list) return;
    list->Clear();
    for (const char* key : keys) list->Append(wxString::FromUTF8(GuiText(key)));
}

}  // namespace

CDlgPicture::CDlgPicture() {
    templateId = DialogPicture;
    title = "picture";
}

ControlBinding* CDlgPicture::GetBindings() { return g_bindings; }

bool CDlgPicture::OnInit() {
    FillCombo(PictureFrameRateCombo, GetPrefString("overall.presets.fps"), 0);
    FillCombo(PictureAspectCombo, GetPrefString("overall.presets.aspect"), 0);
    FillCombo(PictureSizeCombo, GetPrefString("overall.presets.scale"), 0);
    if (WindowHandle crop = GetItem(PictureCropCombo)) FillComboWithEnum("videofilter.crop.mode", crop);
    ReplaceItems(*this, PictureFilterStageList, {"source_filter", "encoder_filter", "builtin_filter"});
    // If the translation has no text for the first mode, the list keeps the items it already has.
    if (*GuiText("keep_dar"))
        ReplaceItems(*this, PictureAspectModeList, {"keep_dar", "keep_par", "set_dar", "set_par"});
    if (auto* csp = dynamic_cast<wxChoice*>(GetItem(PictureCspList)); csp && csp->GetCount() > 0)
        csp->SetString(0, wxString::FromUTF8(GuiText("original")));
    // The page starts with shared values: the frame rate and size come from the preferences until
    // the user chooses otherwise.
    perTaskFrameRate = false;
    SetCheck(PictureGlobalCheck, true);
    return true;
}

// Leaves the control named by EditMarker alone, so a refresh does not replace what the user is
// entering there. Equal text is not written again, and the counter is raised around a real change
// to mark it as the page's own.
void CDlgPicture::SetTextIfChanged(int id, const std::string& text) {
    const EditMarkerState& marker = EditMarker();
    if (marker.window == hwnd && marker.id == id) return;
    if (GetItemText(id) == text) return;
    ++updating;
    SetItemText(id, text.c_str());
    --updating;
}

void CDlgPicture::OnUpdate() {
    Task* task = GetCurrentTask();
    double rate = 0;
    if (wxCheckBox* box = CheckBoxOf(*this, PictureFrameRateCheck)) {
        // The box has three states: undetermined for a rate kept in the task, checked for the
        // preference, unchecked for none. A rate of 0, also used when the task's denominator is 0,
        // is shown as "original"; 30000 over 1001 shows as 29.970.
        if (task && perTaskFrameRate) {
            box->Set3StateValue(wxCHK_UNDETERMINED);
            rate = task->fpsDen ? static_cast<double>(task->fpsNum) / task->fpsDen : 0;
        } else if (GetPrefInt("videofilter.frame.enabled")) {
            box->Set3StateValue(wxCHK_CHECKED);
            rate = GetFPS(GetPrefInt("videofilter.frame.fps"), GetPrefInt("videofilter.frame.fpsScale"));
        } else {
            box->Set3StateValue(wxCHK_UNCHECKED);
        }
    }
    bool scaling = GetPrefInt("videofilter.scale.enabled") != 0;
    int width = GetPrefInt("videofilter.scale.width"), height = GetPrefInt("videofilter.scale.height");
    // With the global box off the size comes from the current task, and its flag says whether it
    // has one of its own. Without a task the preferences are still shown.
    if (task && !IsChecked(PictureGlobalCheck)) {
        scaling = (task->flags & TaskOwnGeometry) != 0;
        width = task->targetWidth;
        height = task->targetHeight;
    }
    // Zeroing both numbers makes the size combo below show "original" while scaling is off.
    if (!scaling) width = height = 0;
    ++updating;
    SetCheck(PictureScaleCheck, scaling);
    --updating;
    EnableItem(PictureSizeCombo, scaling);
    SetTextIfChanged(PictureFrameRateCombo, rate != 0 ? FormatFixed(rate, 3) : std::string(GuiText("original")));
    SetTextIfChanged(PictureSizeCombo,
                     width && height ? FormatInt(width) + "x" + FormatInt(height) : std::string(GuiText("original")));

    const int cropMode = GetPrefInt("videofilter.crop.mode");
    ++updating;
    // Crop mode 1 with a rectangle in the task shows the numbers, such as "8:0:704:576". If all
    // four are 0 or there is no task, the mode's own row is selected instead.
    if (cropMode == 1 && task && (task->cropLeft || task->cropTop || task->cropWidth || task->cropHeight)) {
        // The fields are unsigned, and the casts undo the ones made in ApplyText, so a number
        // stored from a negative value prints with its sign.
        const std::string crop = FormatInt(static_cast<int32_t>(task->cropLeft)) + ":" +
                                 FormatInt(static_cast<int32_t>(task->cropTop)) + ":" +
                                 FormatInt(static_cast<int32_t>(task->cropWidth)) + ":" +
                                 FormatInt(static_cast<int32_t>(task->cropHeight));
        // SetTextIfChanged raises the counter itself, so it is lowered for the call and raised
        // again afterwards to match the decrement that follows both branches.
        --updating;
        SetTextIfChanged(PictureCropCombo, crop);
        ++updating;
    } else {
        SetCurSel(PictureCropCombo, cropMode);
    }
    --updating;

    // Modes 0 and 1 keep the source's proportions and take no ratio, so the combo is emptied and
    // disabled. From mode 2 on it shows the stored pair, or keeps its text if either number is 0.
    if (GetPrefInt("overall.video.ar") < 2) {
        SetTextIfChanged(PictureAspectCombo, "");
        EnableItem(PictureAspectCombo, false);
    } else {
        const int num = GetPrefInt("overall.video.arNum"), den = GetPrefInt("overall.video.arDen");
        if (num && den) SetTextIfChanged(PictureAspectCombo, FormatInt(num) + ":" + FormatInt(den));
        EnableItem(PictureAspectCombo, true);
    }
}

// Cases that break end in UpdateControls, which shows the new state; the crop settings case
// returns without it.
bool CDlgPicture::OnCommand(int id) {
    switch (id) {
        case PictureScaleCheck: {
            const bool on = IsChecked(PictureScaleCheck);
            if (IsChecked(PictureGlobalCheck)) {
                SetPrefInt("videofilter.scale.enabled", on ? 1 : 0);
                break;
            }
            // Unticking clears just the flag, so a task's width and height survive and return when
            // the box is ticked again. Ticking fills in only numbers that are 0: a task with 1280
            // and 0 takes its height from the preferences and keeps its width.
            for (Task* task : SelectedTasks(false)) {
                if (!on) {
                    task->flags &= ~static_cast<uint32_t>(TaskOwnGeometry);
                } else if (!(task->flags & TaskOwnGeometry)) {
                    if (!task->targetWidth) task->targetWidth = GetPrefInt("videofilter.scale.width");
                    if (!task->targetHeight) task->targetHeight = GetPrefInt("videofilter.scale.height");
                    task->flags |= TaskOwnGeometry;
                }
            }
            break;
        }
        case PictureCropPageButton: OpenSettingsPage("videofilter.crop"); return true;
        case PictureClipButton: OpenClipper(hwnd); break;
        case PictureGlobalCheck: break;
        case PictureFrameRateCheck: {
            wxCheckBox* box = CheckBoxOf(*this, PictureFrameRateCheck);
            const wxCheckBoxState state = box ? box->Get3StateValue() : wxCHK_UNCHECKED;
            // Reset first, so only the undetermined state with a current task turns it on. That
            // state also sets the filter preference to 1.
            perTaskFrameRate = false;
            if (state == wxCHK_UNDETERMINED && GetCurrentTask()) {
                perTaskFrameRate = true;
                SetPrefInt("videofilter.frame.enabled", 1);
            } else {
                // With no current task there is nothing to hold a rate of its own, so the third
                // state is turned back into unchecked and the filter is switched off.
                if (state == wxCHK_UNDETERMINED && box) box->Set3StateValue(wxCHK_UNCHECKED);
                SetPrefInt("videofilter.frame.enabled", state == wxCHK_CHECKED ? 1 : 0);
            }
            break;
        }
        case PictureScalePageButton: OpenSettingsPage("videofilter.scale"); break;
        case PictureFrameRatePageButton: OpenSettingsPage("videofilter.frame"); break;
        case PictureCropperButton: OpenCropper(hwnd); break;
        default: return false;
    }
    UpdateControls();
    return true;
}

bool CDlgPicture::OnSelChanged(int id) {
    const std::string text = GetComboText(id, -1);
    if (text.empty()) return false;
    switch (id) {
        case PictureCropCombo: {
            const int index = GetCurSel(id);
            SetPrefInt("videofilter.crop.mode", index);
            // Picking crop mode 2 moves the aspect mode from 0 (keep_dar) to 1 (keep_par). The
            // separate refresh request makes that change visible outside the crop combo.
            if (index == 2 && GetPrefInt("overall.video.ar") == 0) {
                SetPrefInt("overall.video.ar", 1);
                RequestGuiRefresh(2, 0);
            }
            // Any crop mode other than 0 resets the scale adjustment. Mode 1 works with a
            // rectangle, so it also opens the cropper.
            if (index != 0) SetPrefInt("videofilter.scale.adjust", 0);
            if (index == 1) OpenCropper(hwnd);
            break;
        }
        case PictureFrameRateCombo:
        case PictureSizeCombo:
        case PictureAspectCombo: ApplyText(id, text); break;
        case PictureFilterStageList:
            if (GetCurSel(id) == 2)
                ShowMessageBox(hwnd, "Unsupported feature in 64-bit version", "Information", wxOK | wxICON_INFORMATION);
            break;
        default: break;
    }
    // Names this combo as the one in use, so the refresh requested above does not rewrite its text
    // through SetTextIfChanged.
    EditMarker() = {hwnd, id};
    return true;
}

bool CDlgPicture::OnEditChanged(int id) {
    const std::string text = GetItemText(id);
    // Empty text is skipped, so clearing the field before typing a new value stores nothing.
    if (!text.empty()) ApplyText(id, text);
    return true;
}

// Stores a size in the preferences or, with the global box off, in the selected tasks. Text that
// does not parse, or a height that cannot be worked out, changes nothing.
void CDlgPicture::ApplySize(const std::string& text) {
    int32_t width = 0, height = 0;
    if (!ParsePictureSizeText(text, width, height)) return;
    if (!height) {
        const int ar = GetPrefInt("overall.video.ar");
        // A missing height follows the mode: 0 and 1 use the focused source's dimensions, 2 the
        // ratio the user set. Mode 3 has no rule here, so the height stays 0 and the function
        // returns.
        if (ar == 0 || ar == 1) {
            if (const VideoStreamInfo* stream = FocusedVideoStream())
                height = DeriveHeight(width, stream->width, stream->height);
        } else if (ar == 2) {
            height = DeriveHeight(width, GetPrefInt("overall.video.arNum"), GetPrefInt("overall.video.arDen"));
        }
        if (!height) return;
        ++updating;
        // The height is appended to the typed text: "1280x" with a 1920 by 1080 source becomes
        // "1280x720". The raised counter marks this as the page's own change.
        SetItemText(PictureSizeCombo, (text + FormatInt(height)).c_str());
        --updating;
    }
    if (IsChecked(PictureGlobalCheck)) {
        SetPrefInt("videofilter.scale.width", width);
        SetPrefInt("videofilter.scale.height", height);
        return;
    }
    for (Task* task : SelectedTasks(false)) {
        // Without the flag OnUpdate would treat the task as unscaled and show "original" despite
        // the numbers.
        task->flags |= TaskOwnGeometry;
        task->targetWidth = width;
        task->targetHeight = height;
    }
}

// Returns false only for a control it does not know. Text that fails to parse leaves the stored
// values alone but still requests the refresh and returns true.
bool CDlgPicture::ApplyText(int id, const std::string& text) {
    switch (id) {
        case PictureCropCombo: {
            int32_t crop[4] = {};
            if (!ParseCropText(text, crop)) break;
            for (Task* task : SelectedTasks(true)) {
                // Each task gets a fresh copy because CutCropToSource alters it to fit that task's
                // picture; a shared array would carry one task's cut into the next. A task without
                // video streams takes the numbers as typed.
                int32_t cut[4] = {crop[0], crop[1], crop[2], crop[3]};
                if (!task->videoStreams.empty())
                    CutCropToSource(cut, task->videoStreams.front().width, task->videoStreams.front().height);
                task->cropLeft = static_cast<uint32_t>(cut[0]);
                task->cropTop = static_cast<uint32_t>(cut[1]);
                task->cropWidth = static_cast<uint32_t>(cut[2]);
                task->cropHeight = static_cast<uint32_t>(cut[3]);
            }
            // Mode 1 is the one in which OnUpdate shows the rectangle just stored.
            SetPrefInt("videofilter.crop.mode", 1);
            break;
        }
        case PictureFrameRateCombo: {
            int32_t num = 0, den = 0;
            if (!ParseFrameRateText(text, num, den)) break;
            // The rate is kept as numerator and denominator in both places, so a fraction such as
            // 30000 over 1001 is stored without rounding.
            if (perTaskFrameRate) {
                for (Task* task : SelectedTasks(true)) {
                    task->fpsNum = static_cast<uint32_t>(num);
                    task->fpsDen = static_cast<uint32_t>(den);
                }
            } else {
                SetPrefInt("videofilter.frame.fps", num);
                SetPrefInt("videofilter.frame.fpsScale", den);
            }
            break;
        }
        case PictureSizeCombo: ApplySize(text); break;
        case PictureAspectCombo: {
            double value = 0;
            if (!ParseAspectText(text, value)) break;
            // Turns the parsed value into a fraction, 1.5 into 3:2, with the limit keeping both
            // parts within the 32-bit preferences. A numerator or denominator of 0 or less is
            // dropped, so the stored ratio stays usable as a divisor.
            const uint64_t q = d2q(value, std::numeric_limits<int32_t>::max());
            if (d2qNum(q) <= 0 || d2qDen(q) <= 0) break;
            SetPrefInt("overall.video.arNum", d2qNum(q));
            SetPrefInt("overall.video.arDen", d2qDen(q));
            break;
        }
        default: return false;
    }
    RequestDeferredRefresh();
    return true;
}

// A negative index asks for the strip to be filled and the first page created; a failed strip
// gives null and no page.
CDialogWindow* CDlgPicture::CreateSubTab(int index, WindowHandle tabControl) {
    if (index < 0) {
        std::vector<std::string> titles;
        for (const char* key : kSubTabTitles) titles.emplace_back(GuiText(key));
        if (!FillTabStrip(tabControl, titles, 0)) return nullptr;
        index = 0;
    }
    return CreateEffectsSubTab(index);
}
