// The drop box's resource and control ids (dialog 324).
#pragma once

// Numbers that tie the drop box's templates, pictures and menu to its code; they are unique only
// within a kind, as dialog and queue picture share 324.
enum DropBoxResourceId : int {
    DialogDropBox = 324,
    MenuDropBoxWindow = 317,
    ImageDropBoxAdd = 321,
    ImageDropBoxMenu = 323,
    ImageDropBoxQueue = 324,
    ImageDropBoxStart = 325,
    ImageDropBoxBrowse = 326,
};

enum DropBoxControlId : int {
    DropBoxAddButton = 1065,
    DropBoxBrowseButton = 1078,
    DropBoxValueCombo = 1079,
    DropBoxQueueButton = 1082,
    DropBoxChoiceCombo = 1112,
    DropBoxStartButton = 1132,
    DropBoxMenuButton = 1209,
};
