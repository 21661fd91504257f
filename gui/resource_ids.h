// Numeric ids of the program's resources: dialog templates, their controls,
// menus, accelerator tables and images. They are the ids the program's windows
// were designed with; other subsystems and the translations rely on them.
#pragma once

enum ResourceId : int {
    // images
    IconProgram = 106,
    // dialog templates
    DialogMain = 101,
    DialogPrompt = 293,
    DialogFileList = 251,      // the task list inside the main window
    DialogQueueManager = 325,  // the task list on its own, with buttons
    // menus
    MenuFileList = 281,
    // accelerator tables
    AcceleratorsMain = 112,
};

// Controls of the prompt dialog.
enum PromptControlId : int {
    PromptPersistCheck = 1243,
    PromptText = 1244,
    PromptErrorLink = 1245,
};

// The task list's control in both of its templates.
enum FileListControlId : int {
    FileListControl = 1096,
};
