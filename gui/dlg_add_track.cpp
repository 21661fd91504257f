/*
 * Runs the dialog that picks titles, tracks and chapters from a disc and puts them in the file
 * list. The disc type and root decide what RefreshTracks reads; it fills the track list and the
 * cached file names and track numbers, and choosing a track fills the chapter list.
 * AddSelectedTracks then turns the selected positions back into numbers, so lists and caches must
 * change together. Position 0 stands for the whole disc or whole track, except in the audio track
 * list, which starts with a real track. InstallAddTrackDialog has to run first, since it registers
 * the template that opening needs.
 */
#include "gui/dlg_add_track.h"

#include "core/tasks/task.h"
#include "gui/command_services.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_calls.h"
#include "gui/message_box.h"
#include "gui/resources.h"
#include "kzcommon/value_utils.h"
#include "sources/disc_access.h"
#include "sources/disc_info_text.h"

#include <dirent.h>
#include <strings.h>

#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>

namespace {

// Ties the template below to the call that creates the window; both must use the same number.
constexpr int kDialogAddTrack = 150;
enum AddTrackIds {
    IdTracks = 1001,
    IdChapters = 1003,
    IdInfo = 1070,
    IdType = 1072,
    IdDrive = 1073,
    IdBrowse = 1078,
    IdRoot = 1090,
    IdQuery = 1104,
    IdRefresh = 4,
};

// Rows are in Tab order and measured in dialog units. Labels share the id -1 because no code looks
// them up.
constexpr ControlTemplate kAddTrackControls[] = {
    {.kind = ControlKind::Static, .id = -1, .text = "Track Type", .x = 7, .y = 7, .width = 60, .height = 10},
    {.kind = ControlKind::DropList, .id = IdType, .x = 70, .y = 5, .width = 90, .height = 60},
    {.kind = ControlKind::Static, .id = -1, .text = "CD-ROM/DVD-ROM", .x = 170, .y = 7, .width = 60, .height = 10},
    {.kind = ControlKind::DropList, .id = IdDrive, .x = 232, .y = 5, .width = 80, .height = 60},
    {.kind = ControlKind::Static, .id = -1, .text = "Disc Root / URL", .x = 7, .y = 24, .width = 60, .height = 10},
    {.kind = ControlKind::Edit, .id = IdRoot, .x = 70, .y = 22, .width = 222, .height = 12},
    {.kind = ControlKind::PushButton, .id = IdBrowse, .text = "...", .x = 296, .y = 22, .width = 16, .height = 12},
    {.kind = ControlKind::Static, .id = -1, .text = "Tracks", .x = 7, .y = 40, .width = 60, .height = 10},
    {.kind = ControlKind::ListBox, .id = IdTracks, .x = 7, .y = 51, .width = 150, .height = 100, .style = CtlMultiSelect},
    {.kind = ControlKind::Static, .id = -1, .text = "Chapters", .x = 162, .y = 40, .width = 60, .height = 10},
    {.kind = ControlKind::ListBox, .id = IdChapters, .x = 162, .y = 51, .width = 150, .height = 100, .style = CtlMultiSelect},
    {.kind = ControlKind::Static, .id = -1, .text = "Disc/Track Information:", .x = 7, .y = 155, .width = 120, .height = 10},
    {.kind = ControlKind::Edit, .id = IdInfo, .x = 7, .y = 166, .width = 305, .height = 36, .style = CtlMultiline | CtlReadOnly},
    {.kind = ControlKind::PushButton, .id = IdOk, .text = "&Add", .x = 7, .y = 207, .width = 50, .height = 14, .style = CtlDefault},
    {.kind = ControlKind::PushButton, .id = IdRefresh, .text = "&Refresh", .x = 61, .y = 207, .width = 50, .height = 14},
    {.kind = ControlKind::PushButton, .id = IdQuery, .text = "&Query", .x = 115, .y = 207, .width = 50, .height = 14},
    {.kind = ControlKind::PushButton, .id = IdCancel, .text = "&Close", .x = 262, .y = 207, .width = 50, .height = 14},
};

// Without a menu this is built as a dialog, not a frame, and without a thick frame style the user
// cannot resize it.
constexpr DialogTemplate kAddTrackDialogs[] = {{.id = kDialogAddTrack,
                                                .style = StylePopup | StyleCaption | StyleSysMenu,
                                                .width = 319,
                                                .height = 226,
                                                .caption = "Add Track",
                                                .controls = kAddTrackControls}};

// The order must match the values of trackType, which is used as the position in this list and
// read back from it.
const char* const kTrackTypes[] = {"DVD", "Video CD", "Audio CD"};

// The player's identification of a title, with the call queue kept moving meanwhile.
std::string IdentifyDvd(int title, const std::string& root) {
    wxBusyCursor wait;
    // RefreshTracks passes title 0 and reads the number of titles from the output; FillChapters
    // passes one title and reads its chapters.
    return GetDiscInfo(0, title, root.c_str(), [] { DrainGuiQueue(); });
}

// Files ending in ".dat" in any letter case, sorted without regard to case. A folder that cannot
// be opened gives an empty list, just like one without such files.
std::vector<std::string> SortedVcdFiles(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* d = opendir(root.c_str())) {
        while (dirent* e = readdir(d)) {
            // Copied at once, because the next readdir may overwrite the entry.
            const std::string name = e->d_name;
            if (name.size() > 4 && name[0] != '.' && strcasecmp(name.c_str() + name.size() - 4, ".dat") == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Null when the control is missing or is not a list box; SelectedItems then reports nothing
// selected.
wxListBox* ListOf(CWindow& window, int id) { return dynamic_cast<wxListBox*>(window.GetItem(id)); }

std::vector<int> SelectedItems(CWindow& window, int id) {
    std::vector<int> items;
    if (wxListBox* list = ListOf(window, id)) {
        wxArrayInt chosen;
        list->GetSelections(chosen);
        for (int n : chosen) items.push_back(n);
        // The toolkit promises no order for selections. Sorting lets FillChapters take the front
        // as the lowest item and makes tracks get added in list order.
        std::sort(items.begin(), items.end());
    }
    return items;
}

// The time inside a chapter item "Chapter 2 [00:00:01.800]".
int64_t ChapterItemTime(const std::string& item) {
    const size_t open = item.find('['), close = item.rfind(']');
    // An item without a bracketed time, such as "Whole Track", gives -1, which the duration step
    // in AddSelectedTracks rejects.
    if (open == std::string::npos || close == std::string::npos || close < open) return -1;
    return ParseChapterTime(item.substr(open + 1, close - open - 1));
}

}  // namespace

bool CAddTrackDialog::OnInitDialog() {
    const int drives = ListDiscDrives();
    for (int i = 0; i < drives; ++i) AddItemString(GetItem(IdDrive), DiscDriveName(i).c_str());
    // A drive has to be selected before RefreshTracks below, which takes the disc root from it.
    // With no drives nothing is selected, the root is empty and the lists stay empty.
    if (drives > 0) SetCurSel(IdDrive, 0);
    for (const char* type : kTrackTypes) AddItemString(GetItem(IdType), type);
    SetCurSel(IdType, trackType);
    RefreshTracks();
    return true;
}

std::string CAddTrackDialog::GetDiscRoot() {
    std::string root = GetItemText(IdRoot);
    // A typed root wins and is used as it stands. Only a root taken from the drive list gets the
    // subfolder of the disc type: a drive "/media/disc" becomes "/media/disc/VIDEO_TS" for a DVD
    // and stays unchanged for an audio CD.
    if (root.empty()) {
        const int drive = GetCurSel(IdDrive);
        if (drive < 0) return std::string();
        root = GetComboText(IdDrive, drive);
        if (trackType == TrackDvd) root += "/VIDEO_TS";
        if (trackType == TrackVcd) root += "/MPEGAV";
    }
    // One trailing slash is dropped because file names are joined with their own; a root of just
    // "/" is kept.
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

void CAddTrackDialog::RefreshTracks() {
    const std::string root = GetDiscRoot();
    // With no root the lists and caches are left exactly as they were.
    if (root.empty()) return;
    wxBusyCursor wait;
    SetCurSel(IdType, trackType);
    ClearItems(GetItem(IdTracks));
    ClearItems(GetItem(IdChapters));
    trackCount = 0;
    // Emptied along with the lists, so that no position can point to an entry of the disc read
    // before.
    audioTracks_.clear();
    vcdFiles_.clear();
    if (trackType == TrackDvd) {
        const std::string output = IdentifyDvd(0, root);
        trackCount = ParseDvdTitleCount(output);
        // A negative count means that no title count was found; it is stored as 0 and the list
        // stays empty, without even "Whole Disc".
        if (trackCount < 0) {
            trackCount = 0;
            return;
        }
        AddItemString(GetItem(IdTracks), "Whole Disc");
        // "Whole Disc" holds position 0, so title n sits at position n and AddSelectedTracks can
        // use the position as the title number.
        for (int n = 1; n <= trackCount; ++n) AddItemString(GetItem(IdTracks), ("Track " + FormatInt(n)).c_str());
    } else if (trackType == TrackVcd) {
        vcdFiles_ = SortedVcdFiles(root);
        if (vcdFiles_.empty()) return;
        AddItemString(GetItem(IdTracks), "Whole Disc");
        // Seven characters drop the extension: "AVSEQ01.DAT" is shown as "AVSEQ01".
        for (const std::string& name : vcdFiles_) AddItemString(GetItem(IdTracks), name.substr(0, 7).c_str());
        trackCount = static_cast<int>(vcdFiles_.size());
    } else {
        audioTracks_ = ListAudioTracks(root.c_str());
        // No "Whole Disc" row here: position i belongs to audioTracks_[i], and the number shown
        // may differ from the position when the disc has other tracks between. Numbers below 10
        // get a leading zero, as in "Track 05".
        for (int n : audioTracks_)
            AddItemString(GetItem(IdTracks), ("Track " + std::string(n < 10 ? "0" : "") + FormatInt(n)).c_str());
        trackCount = static_cast<int>(audioTracks_.size());
        SetItemText(IdInfo, GetDiscInfo(2, 0, root.c_str()).c_str());
    }
}

void CAddTrackDialog::FillChapters() {
    ClearItems(GetItem(IdChapters));
    if (trackType == TrackVcd) return;
    // Present even when no chapters follow, so position 0 keeps its meaning for DVDs and audio
    // CDs.
    AddItemString(GetItem(IdChapters), "Whole Track");
    const std::vector<int> titles = SelectedItems(*this, IdTracks);
    // Chapters are read for one title only, the lowest selected. A selected "Whole Disc" is
    // position 0, sorts first and ends the work here.
    if (trackType != TrackDvd || titles.empty() || titles.front() == 0) return;
    const std::vector<std::string> chapters = ParseDvdChapters(IdentifyDvd(titles.front(), GetDiscRoot()));
    // Chapter i + 1 lands at position i + 1, so the position is also the chapter number. The time
    // in brackets is read back later to work out durations.
    for (size_t i = 0; i < chapters.size(); ++i)
        AddItemString(GetItem(IdChapters), ("Chapter " + FormatInt(static_cast<int64_t>(i + 1)) + " [" + chapters[i] + "]").c_str());
}

void CAddTrackDialog::AddSelectedTracks() {
    const std::string root = GetDiscRoot();
    if (root.empty()) return;
    CFileList& list = TheFileList();
    std::vector<int> items = SelectedItems(*this, IdTracks);
    // Position 0 is "Whole Disc" for DVD and Video CD and is no track number; for an audio CD it
    // is the first track and must stay.
    if (trackType != TrackAudioCd) items.erase(std::remove(items.begin(), items.end(), 0), items.end());
    std::vector<int> chapters = SelectedItems(*this, IdChapters);
    // "Whole Track" is removed too. Chosen alone it leaves no chapters and the full title is
    // added; chosen together with chapter 3, only chapter 3 is added.
    chapters.erase(std::remove(chapters.begin(), chapters.end(), 0), chapters.end());
    auto queued = [&](Task* task, int64_t duration) {
        if (!task) return;
        SetString(&task->discRoot, root.c_str());
        if (duration > 0) task->duration = static_cast<int32_t>(duration);
    };
    // Reached when nothing or only "Whole Disc" was selected: the entire DVD or Video CD becomes
    // one entry, while an audio CD adds nothing.
    if (items.empty()) {
        if (trackType == TrackDvd) queued(list.AddFile("dvd://", "DVD", 0, 0), 0);
        if (trackType == TrackVcd) queued(list.AddFile("vcd://", "VCD", 0, 0), 0);
        return;
    }
    const int chapterItems = GetItemCount(GetItem(IdChapters));
    for (int item : items) {
        if (trackType == TrackDvd) {
            const int n = item;
            const std::string location = "dvd://" + FormatInt(n);
            if (chapters.empty()) {
                queued(list.AddFile(location.c_str(), ("DVD Track " + FormatInt(n)).c_str(), n, 0), 0);
                continue;
            }
            // Each selected title is combined with each selected chapter: titles 1 and 2 with
            // chapters 3 and 4 make four entries.
            for (int c : chapters) {
                int64_t duration = 0;
                // A chapter lasts until the next one starts: 1.8 seconds to 5.0 seconds gives 3.2
                // seconds. The last chapter has no successor in the list, so its duration stays 0
                // and is not stored.
                if (c + 1 < chapterItems) {
                    const int64_t start = ChapterItemTime(GetListText(IdChapters, c));
                    const int64_t next = ChapterItemTime(GetListText(IdChapters, c + 1));
                    // A time that could not be read is -1, and either test then fails, leaving the
                    // duration unset.
                    if (start >= 0 && next > start) duration = next - start;
                }
                const std::string name = "DVD Track " + FormatInt(n) + " Chapter " + FormatInt(c);
                queued(list.AddFile(location.c_str(), name.c_str(), n, c), duration);
            }
        } else if (trackType == TrackVcd) {
            // The file numbered n: AVSEQ01 for track 1, never AVSEQ11.
            const auto file = std::find_if(vcdFiles_.begin(), vcdFiles_.end(), [&](const std::string& f) { return VcdFileNumber(f) == item; });
            if (file == vcdFiles_.end()) continue;
            queued(list.AddFile((root + "/" + *file).c_str(), ("VCD Track " + FormatInt(item)).c_str(), item, 0), 0);
        } else if (static_cast<size_t>(item) < audioTracks_.size()) {
            // The position is turned into the real track number: with tracks 1, 2 and 5 on the
            // disc, position 2 gives track 5 and a path ending in "/Track05.cda".
            const int n = audioTracks_[static_cast<size_t>(item)];
            const std::string path = root + "/Track" + (n < 10 ? "0" : "") + FormatInt(n) + ".cda";
            queued(list.AddFile(path.c_str(), ("CD Track " + FormatInt(n)).c_str(), n, 0), 0);
        }
    }
}

bool CAddTrackDialog::OnClicked(int id, int, WindowHandle) {
    switch (id) {
        // Adding leaves the dialog open, so more tracks can be chosen from the same disc or
        // another one.
        case IdOk: AddSelectedTracks(); return true;
        case IdCancel: Destroy(); return true;
        case IdRefresh: RefreshTracks(); return true;
        case IdBrowse: {
            wxDirDialog chooser(hwnd, "Set disc root path");
            if (chooser.ShowModal() == wxID_OK) SetItemText(IdRoot, chooser.GetPath().utf8_str());
            // Runs after a cancelled choice as well; the root field is then unchanged and the same
            // disc is read again.
            RefreshTracks();
            return true;
        }
        case IdQuery:
            ShowMessageBox(hwnd, "Function not usable at the moment.", "Information", wxOK | wxICON_INFORMATION);
            return true;
        default: return false;
    }
}

bool CAddTrackDialog::OnSelChange(int id, int, WindowHandle) {
    if (id == IdTracks) {
        FillChapters();
    } else if (id == IdType) {
        // Stored before the refresh, which reads trackType and writes it back to the list. With no
        // selection the index is negative, and max turns it into the first type.
        trackType = std::max(0, GetCurSel(IdType));
        RefreshTracks();
    } else if (id == IdDrive) {
        RefreshTracks();
    } else {
        return false;
    }
    return true;
}

CAddTrackDialog& TheAddTrackDialog() {
    // The object outlives its window, so hwnd tells whether the dialog is open at the moment.
    static CAddTrackDialog dialog;
    return dialog;
}

void OpenAddTrackDialog(WindowHandle owner) {
    CAddTrackDialog& dialog = TheAddTrackDialog();
    // A second request brings the open window to the front, because one object can serve only one
    // window.
    if (dialog.hwnd) {
        dialog.hwnd->Raise();
        return;
    }
    if (dialog.CreateDialogOnHwnd(&ProgramModule(), kDialogAddTrack, owner)) dialog.hwnd->Show();
}

void InstallAddTrackDialog() {
    // A static initializer runs once however often this function is called, so the template is not
    // added twice.
    static const bool registered = [] {
        ProgramModule().AddDialogs(kAddTrackDialogs);
        return true;
    }();
    (void)registered;
    // The whole set is copied, one entry changed and the set stored again, which keeps the
    // services that others installed.
    CommandServices services = Services();
    services.openAddTrack = OpenAddTrackDialog;
    SetCommandServices(services);
}
