/*
 * Shows a task's details in a single static window that is created on demand and refilled
 * afterwards. ShowTask opens the dialog when hwnd is null, scans the task, then copies its fields
 * and the media report into the controls, so the text reflects the task as it stands after the
 * scan.
 */
#include "gui/dlg_file_info.h"

#include "core/engine/codec_queries.h"
#include "core/job/task_scan.h"
#include "core/tasks/task.h"
#include "gui/dlg_main_base.h"
#include "gui/file_info_fields.h"
#include "gui/resources.h"
#include "gui/window_route.h"
#include "kzcommon/value_utils.h"

#include <wx/font.h>
#include <wx/window.h>

#include <string>

namespace {

constexpr int kReportPointSize = 10;

// Zero counts as not set and gives an empty text: 1500 with " ms" gives "1500 ms", while 0 gives
// "" without the unit.
std::string NumberOrEmpty(int64_t value, const char* unit) {
    return value ? FormatInt(value) + unit : "";
}

}  // namespace

CDlgFileInfo& TheFileInfoWindow() {
    static CDlgFileInfo window;
    return window;
}

CDlgFileInfo::CDlgFileInfo() { templateId = kFileInfoDialogId; }

bool CDlgFileInfo::OnInit() {
    if (WindowHandle report = GetItem(FileInfoReport))
        report->SetFont(wxFont(wxFontInfo(kReportPointSize).Family(wxFONTFAMILY_TELETYPE)));
    SetItemText(FileInfoReport, "Retrieving file information...");
    return true;
}

bool CDlgFileInfo::OnCommand(int id) {
    if (id != IdCancel) return false;
    if (hwnd) SendWindowMessage(hwnd, MsgClose, 0, 0);
    return true;
}

void CDlgFileInfo::ShowTask(Task* task) {
    if (!task) return;
    if (!hwnd) {
        CDlgMainBase* main = MainWindow();
        // The main window becomes the parent only while it is open. hwnd is tested as well as the
        // result, since the lines below use it.
        if (!CreateDialog(&ProgramModule(), templateId, main && main->hwnd ? main : nullptr) || !hwnd) return;
        hwnd->Show();
    }
    ScanTask(task, false);
    SetItemText(FileInfoName, task->source.str());
    SetItemText(FileInfoTitle, task->title.str());
    SetItemText(FileInfoArtist, task->artist.str());
    SetItemText(FileInfoAlbum, task->album.str());
    SetItemText(FileInfoYear, NumberOrEmpty(task->year, "").c_str());
    SetItemText(FileInfoTrack, NumberOrEmpty(task->track ? task->track : task->trackNumber, "").c_str());
    SetItemText(FileInfoChapter, NumberOrEmpty(task->chapter, "").c_str());
    SetItemText(FileInfoGenre, task->genre.str());
    SetItemText(FileInfoComment, task->comment.str());
    SetItemText(FileInfoSize, task->size > 0 ? (FormatInt(task->size) + " KB").c_str() : "");
    SetItemText(FileInfoStart, (FormatInt(task->begin) + " ms").c_str());
    // An end of 0 means that no end is set: begin 2000 and end 5000 show "3000 ms", while end 0
    // shows the stored duration.
    const int32_t duration = task->end ? task->end - task->begin : task->duration;
    SetItemText(FileInfoDuration, NumberOrEmpty(duration, " ms").c_str());
    SetItemText(FileInfoDiscRoot, task->discRoot.str());
    const char* report = GetMediaInfoText(0, 0, task);
    SetItemText(FileInfoReport, report ? report : "");
}
