// The drop box's resources: dialog 324, the pictures of its buttons and its
// menu 317 (the commands of the normal window's menus that a drop box needs).
#include "gui/drop_box_ids.h"
#include "gui/resource_ids.h"
#include "gui/resources.h"

namespace {

// XPM text: the header gives 16 columns, 16 rows, 2 colours and 1 character per pixel. A blank is
// the blue of the glyph and a dot is transparent, so the button's face shows through. The rows
// draw an M. An edit must keep 16 rows of 16 characters, or the header no longer fits.
const char* const kMenuXpm[] = {
    "16 16 2 1 ",
    "  c #1F5F9F",
    ". c None",
    "................",
    "................",
    "................",
    "..   .....   ...",
    "..    ...    ...",
    "..    ...    ...",
    "..  .  .  .  ...",
    "..  .  .  .  ...",
    "..  ..   ..  ...",
    "..  ..   ..  ...",
    "..  .......  ...",
    "..  .......  ...",
    "................",
    "................",
    "................",
    "................"
};

// An A, in the same format and colours as the M above.
const char* const kAddXpm[] = {
    "16 16 2 1 ",
    "  c #1F5F9F",
    ". c None",
    "................",
    "................",
    "................",
    ".......  .......",
    "......    ......",
    "......    ......",
    ".....  ..  .....",
    ".....  ..  .....",
    "....  ....  ....",
    "....        ....",
    "....  ....  ....",
    "...  ......  ...",
    "................",
    "................",
    "................",
    "................"
};

// A Q; its tail takes two more rows than the other letters, down to the fourteenth.
const char* const kQueueXpm[] = {
    "16 16 2 1 ",
    "  c #1F5F9F",
    ". c None",
    "................",
    "................",
    "................",
    ".....     ......",
    "....  ...  .....",
    "...  .....  ....",
    "...  .....  ....",
    "...  .....  ....",
    "...  .....  ....",
    "...  .....  ....",
    "....  ...  .....",
    ".....     ......",
    "........  ......",
    ".........  .....",
    "................",
    "................"
};

// An S for the start button.
const char* const kStartXpm[] = {
    "16 16 2 1 ",
    "  c #1F5F9F",
    ". c None",
    "................",
    "................",
    "................",
    ".....     ......",
    "....  ... ......",
    "....  ..........",
    "....    ........",
    ".....     ......",
    "........   .....",
    ".........  .....",
    ".... ....  .....",
    "....      ......",
    "................",
    "................",
    "................",
    "................"
};

// Three dots, the usual sign for a button that opens a file choice.
const char* const kBrowseXpm[] = {
    "16 16 2 1 ",
    "  c #1F5F9F",
    ". c None",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "...  ..  ..  ...",
    "...  ..  ..  ...",
    "................",
    "................",
    "................",
    "................"
};

// One row from left to right. The four buttons are 14 wide and touch, at 0, 14, 28 and 42; the
// choice combo runs from 56 to 156, the value combo from 158 to 298 and the browse button from 300
// to 314. Widening one control means moving those to its right. The image numbers must have an
// entry in kImages.
constexpr ControlTemplate kDropBoxControls[] = {
    {.kind = ControlKind::PushButton, .id = DropBoxMenuButton, .width = 14, .height = 14, .style = CtlFlat,
     .image = ImageDropBoxMenu},
    {.kind = ControlKind::PushButton, .id = DropBoxAddButton, .x = 14, .width = 14, .height = 14, .style = CtlFlat,
     .image = ImageDropBoxAdd},
    {.kind = ControlKind::PushButton, .id = DropBoxQueueButton, .x = 28, .width = 14, .height = 14, .style = CtlFlat,
     .image = ImageDropBoxQueue},
    {.kind = ControlKind::PushButton, .id = DropBoxStartButton, .x = 42, .width = 14, .height = 14, .style = CtlFlat,
     .image = ImageDropBoxStart},
    {.kind = ControlKind::DropList, .id = DropBoxChoiceCombo, .x = 56, .width = 100, .height = 130},
    {.kind = ControlKind::ComboBox, .id = DropBoxValueCombo, .x = 158, .width = 140, .height = 130},
    {.kind = ControlKind::PushButton, .id = DropBoxBrowseButton, .x = 300, .width = 14, .height = 14, .style = CtlFlat,
     .image = ImageDropBoxBrowse},
};

// The width of 320 leaves 6 units to the right of the browse button, which ends at 314.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogDropBox,
     .style = StylePopup | StyleCaption | StyleSysMenu | StyleMinimizeBox,
     .width = 320,
     .height = 262,
     .pointSize = 8,
     .caption = "Velquarion Dropbox",
     .controls = kDropBoxControls},
};

// Joins the numbers used by the button templates to the pictures above; a new picture button needs
// an entry here as well as its own image number.
const ImageResource kImages[] = {
    {.id = ImageDropBoxAdd, .xpm = kAddXpm},     {.id = ImageDropBoxMenu, .xpm = kMenuXpm},
    {.id = ImageDropBoxQueue, .xpm = kQueueXpm}, {.id = ImageDropBoxStart, .xpm = kStartXpm},
    {.id = ImageDropBoxBrowse, .xpm = kBrowseXpm},
};

// The list opens with MenuPopup and closes with MenuEnd, so new commands go between the two.
// Separators split it into running the queue, loading a definition or switching the interface,
// output settings with statistics, and about with exit.
constexpr MenuTemplateItem kDropBoxMenuItems[] = {
    {MenuPopup, "dropbox"},
    {0, "menu_start", 40006},
    {0, "menu_stop", 40027},
    {MenuSeparator},
    {0, "menu_load_dropbox_file", 40388},
    {0, "menu_load_dropbox_url", 40386},
    {0, "menu_switch_ui", 40390},
    {MenuSeparator},
    {0, "menu_set_out_folder", 40010},
    {0, "menu_revert", 40082},
    {0, "menu_toggle_stats", 40089},
    {MenuSeparator},
    {0, "menu_about", 40009},
    {0, "menu_exit", 40005},
    {MenuEnd},
};

// The number is the one by which the menu is registered, and has to agree with the id header.
constexpr MenuTemplate kMenus[] = {{.id = MenuDropBoxWindow, .items = kDropBoxMenuItems}};

}  // namespace

// Registers the three tables with the module. They have static storage, so they stay valid after
// the call even if the module keeps references to them.
void AddDropBoxResources(CResourceModule& module) {
    module.AddDialogs(kDialogs);
    module.AddImages(kImages);
    module.AddMenus(kMenus);
}
