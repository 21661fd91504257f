/*
 * Runs two dialogs that build entries from the same folder field and wildcard combo.
 * CDlgAddSequence turns the fields into one entry and ends; CDlgFolderWatcher inherits the fields
 * but collects entries in a list box and stays open. The preference fills that list in OnUpdate,
 * and add, remove and clear write it back through SaveWatchFolders, so closing the dialog needs no
 * save of its own. InstallWatchDialogs has to run before either dialog is requested, because it
 * registers the templates and the functions that open them.
 */
#include "gui/dlg_folder_watcher.h"

#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "gui/command_services.h"
#include "gui/control_access.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/resources.h"
#include "gui/watch_entries.h"
#include "kzcommon/file_utils.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kAudioCategory = 1;
constexpr uint32_t kVideoCategory = 2;

constexpr ControlTemplate kFolderWatcherControls[] = {
    {.kind = ControlKind::Static, .id = -1, .text = "_watch_folder", .x = 7, .y = 9, .width = 36, .height = 10},
    {.kind = ControlKind::Edit, .id = WatchFolderField, .x = 45, .y = 7, .width = 136, .height = 12},
    {.kind = ControlKind::PushButton, .id = WatchBrowseButton, .text = "...", .x = 184, .y = 6, .width = 23, .height = 14},
    {.kind = ControlKind::Static, .id = -1, .text = "_filtering_wildcards", .x = 7, .y = 26, .width = 36, .height = 10},
    {.kind = ControlKind::ComboBox, .id = WatchWildcardCombo, .x = 45, .y = 24, .width = 162, .height = 100},
    {.kind = ControlKind::PushButton, .id = WatchAddButton, .text = "_add", .x = 45, .y = 41, .width = 50, .height = 14,
     .style = CtlDefault},
    {.kind = ControlKind::PushButton, .id = WatchRemoveButton, .text = "_remove", .x = 101, .y = 41, .width = 50, .height = 14},
    {.kind = ControlKind::PushButton, .id = WatchClearButton, .text = "_clear", .x = 157, .y = 41, .width = 50, .height = 14},
    {.kind = ControlKind::ListBox, .id = WatchEntryList, .x = 7, .y = 60, .width = 200, .height = 88},
};

// The fields and buttons carry the same ids as in the watch-folder template, which lets
// CDlgFolderWatcher reuse the inherited OnInit, EntryFromFields and browse handling.
constexpr ControlTemplate kAddSequenceControls[] = {
    {.kind = ControlKind::Static, .id = -1, .text = "_watch_folder", .x = 7, .y = 9, .width = 36, .height = 10},
    {.kind = ControlKind::Edit, .id = WatchFolderField, .x = 45, .y = 7, .width = 136, .height = 12},
    {.kind = ControlKind::PushButton, .id = WatchBrowseButton, .text = "...", .x = 184, .y = 6, .width = 23, .height = 14},
    {.kind = ControlKind::Static, .id = -1, .text = "_filtering_wildcards", .x = 7, .y = 26, .width = 36, .height = 10},
    {.kind = ControlKind::ComboBox, .id = WatchWildcardCombo, .x = 45, .y = 24, .width = 162, .height = 100},
    {.kind = ControlKind::PushButton, .id = WatchAddButton, .text = "_add", .x = 157, .y = 51, .width = 50, .height = 14,
     .style = CtlDefault},
};

constexpr DialogTemplate kWatchDialogs[] = {
    {.id = DialogFolderWatcher,
     .style = StylePopup | StyleCaption | StyleSysMenu,
     .width = 214,
     .height = 155,
     .caption = "_folderwatcher",
     .controls = kFolderWatcherControls},
    {.id = DialogAddSequence,
     .style = StylePopup | StyleCaption | StyleSysMenu,
     .width = 214,
     .height = 72,
     .caption = "_add_sequence",
     .controls = kAddSequenceControls},
};

// Reads the list box from the top and stops at the first empty text, so entries "a", "", "b" give
// just "a".
std::vector<std::string> ListEntries(CWindow& dialog) {
    std::vector<std::string> entries;
    const int count = GetItemCount(dialog.GetItem(WatchEntryList));
    for (int i = 0; i < count; ++i) {
        std::string entry = dialog.GetListText(WatchEntryList, i);
        if (entry.empty()) break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

int RunSequenceDialog(WindowHandle owner) {
    CDlgAddSequence dialog;
    if (dialog.DoModal(&ProgramModule(), DialogAddSequence, owner) != 1) return 0;
    return AddFileWithStatus(dialog.entry.c_str(), nullptr, 0, 0) ? 1 : 0;
}

// The watcher is restarted however the dialog ended, because its edits are already in the
// preference by then and there is no result to test.
void RunFolderWatcherDialog(WindowHandle owner) {
    CDlgFolderWatcher dialog;
    dialog.DoModal(&ProgramModule(), DialogFolderWatcher, owner);
    TheFileList().StartWatching();
}

}  // namespace

// "*.*" goes in first so that selection 0 means every file. OnUpdate comes last and is virtual:
// for the watch-folder dialog it fills the list box, which makes this one OnInit serve both
// classes.
bool CDlgAddSequence::OnInit() {
    WindowHandle combo = GetItem(WatchWildcardCombo);
    AddItemString(combo, "*.*");
    for (int n = 0; n < kFileTypeCount; ++n) {
        const FileTypeInfo& type = GetFileTypeByIndex(n);
        if (type.category != kAudioCategory && type.category != kVideoCategory) continue;
        // The item text is the wildcard followed by the description in brackets, and
        // EntryFromFields hands that whole text to MakeWatchEntry.
        AddItemString(combo, (std::string("*.") + type.extension + " (" + type.description + ")").c_str());
    }
    SetSelection(combo, 0);
    OnUpdate();
    return true;
}

std::string CDlgAddSequence::EntryFromFields() {
    return MakeWatchEntry(GetItemText(WatchFolderField), GetItemText(WatchWildcardCombo));
}

bool CDlgAddSequence::OnCommand(int id) {
    if (id == WatchBrowseButton) {
        std::string folder = GetItemText(WatchFolderField);
        // The edit field is rewritten only on a positive result, so a browse that gives none
        // leaves the typed folder as it was.
        if (BrowseForPath(GuiText("browse_folder"), folder) > 0) SetItemText(WatchFolderField, folder.c_str());
        return true;
    }
    if (id != WatchAddButton) return false;
    entry = EntryFromFields();
    // An empty entry keeps the dialog open for another try; RunSequenceDialog queues the entry
    // only when the dialog ended with 1.
    if (!entry.empty()) EndDialog(1);
    return true;
}

void CDlgFolderWatcher::OnUpdate() {
    WindowHandle list = GetItem(WatchEntryList);
    ClearItems(list);
    const char* stored = GetPrefString("overall.automation.watchFolders");
    for (const std::string& entry : SplitWatchList(stored ? stored : "")) AddItemString(list, entry.c_str());
}

// Add is handled here and not passed to the base class, which would end the dialog. Cases that
// break go on to the save below; an empty or duplicate entry returns early and leaves the
// preference untouched. Browse and unknown ids go to the base class.
bool CDlgFolderWatcher::OnCommand(int id) {
    switch (id) {
        case WatchAddButton: {
            const std::string made = EntryFromFields();
            if (made.empty()) return true;
            const std::vector<std::string> entries = ListEntries(*this);
            if (std::find(entries.begin(), entries.end(), made) != entries.end()) return true;
            AddItemString(GetItem(WatchEntryList), made.c_str());
            break;
        }
        case WatchRemoveButton: DeleteListSelection(); break;
        case WatchClearButton: ClearItems(GetItem(WatchEntryList)); break;
        default: return CDlgAddSequence::OnCommand(id);
    }
    SaveWatchFolders(*this);
    return true;
}

void SaveWatchFolders(CWindow& dialog) {
    SetPrefString("overall.automation.watchFolders", JoinWatchList(ListEntries(dialog)).c_str());
}

void InstallWatchDialogs() {
    // The static initializer runs once, so calling this function again does not add the templates
    // a second time.
    static const bool registered = [] {
        ProgramModule().AddDialogs(kWatchDialogs);
        return true;
    }();
    (void)registered;
    // The services are copied, two members are replaced and the whole is set again, which keeps
    // the entries that others have installed.
    CommandServices services = Services();
    services.sequenceDialog = RunSequenceDialog;
    services.folderWatcherDialog = RunFolderWatcherDialog;
    SetCommandServices(services);
}
