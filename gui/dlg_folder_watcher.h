// The two dialogs that make a folder-plus-wildcard entry: the image-sequence
// dialog (323) asks for one entry, which "add_seq" queues as a sequence; the
// watch-folder dialog (259) edits the list of watched folders in
// "overall.automation.watchFolders", after which "add_folder_watcher"
// restarts the folder watcher. Both have a folder field with a browse button
// and a wildcard combo box (every file, or one audio or video type).
#pragma once

#include "gui/dialog_window.h"

#include <string>

enum WatchDialogIds : int {
    DialogFolderWatcher = 259,
    DialogAddSequence = 323,
    WatchEntryList = 1001,
    WatchRemoveButton = 1024,
    WatchClearButton = 1028,
    WatchAddButton = 1065,
    WatchWildcardCombo = 1072,
    WatchBrowseButton = 1078,
    WatchFolderField = 1090,
};

class CDlgAddSequence : public CDialogWindow {
public:
    // Fills the wildcard combo, then OnUpdate.
    bool OnInit() override;
    // "_add" makes the entry and ends the dialog with 1; "..." chooses the folder.
    bool OnCommand(int id) override;

    // The entry made from the fields; empty while the folder is empty.
    std::string EntryFromFields();

    std::string entry;  // the result, read after the dialog ended with 1
};

class CDlgFolderWatcher : public CDlgAddSequence {
public:
    // The list box shows the stored entries.
    void OnUpdate() override;
    // Add (no duplicates), remove the selected entry, clear; each stores the list.
    bool OnCommand(int id) override;
};

// Stores the dialog's list entries, in order up to the first empty one, joined by ';'.
void SaveWatchFolders(CWindow& dialog);

// Registers both templates and their entries in the command services; before the main window.
void InstallWatchDialogs();
