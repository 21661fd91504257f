// The GUI's own resources: the prompt dialog and the program icon, then the main window's.
#include "gui/resource_ids.h"
#include "gui/resources.h"

namespace {

// An XPM image: the first string gives 32 columns, 32 rows, 7 colours and 1 character per pixel,
// so 7 colour strings and 32 rows of 32 characters have to follow. Spaces are pixels of a colour,
// not padding, and "+" is transparent. Changing a row's length or adding a colour without
// correcting the header breaks the image.
const char* const kProgramIconXpm[] = {
/* columns rows colors chars-per-pixel */
"32 32 7 1 ",
"  c #1F5F9F",
". c #4479AD",
"X c #6690BB",
"o c #F0F1F1",
"O c #A1B9D2",
"+ c None",
"@ c #1F5F9F",
/* pixels */
"++++++++++++++++++++++++++++++++",
"++++++@                  @++++++",
"++++@                      @++++",
"+++                          +++",
"++@                          @++",
"++                            ++",
"+@                            @+",
"+                              +",
"+      oooooo       oooooo     +",
"+      Xooooo.     .oooooX     +",
"+       oooooO     Oooooo      +",
"+       Oooooo     oooooO      +",
"+       .oooooX   Xooooo.      +",
"+        oooooO   Oooooo       +",
"+        Xooooo.  oooooX       +",
"+         oooooX Xooooo        +",
"+         Oooooo oooooO        +",
"+         .ooooo.ooooo.        +",
"+          OooooXooooO         +",
"+          .oooooooooX         +",
"+           ooooooooo.         +",
"+           OoooooooX          +",
"+           .ooooooo.          +",
"+            OoooooO           +",
"+            .ooooo.           +",
"+@            ooooo           @+",
"++                            ++",
"++@                          @++",
"+++                          +++",
"++++@                      @++++",
"++++++@                  @++++++",
"++++++++++++++++++++++++++++++++"
};

// PromptErrorLink covers y 46 to 58 and so overlaps the message text, which runs down to 57; it
// starts with CtlHidden, and a long message may collide with it once shown. The message has
// CtlNoPrefix so that an ampersand in it is displayed as it is. The text and the check box have no
// wording here, so the code that opens the prompt has to supply it.
constexpr ControlTemplate kPromptControls[] = {
    {.kind = ControlKind::PushButton, .id = IdOk, .text = "OK", .x = 76, .y = 74, .width = 43, .height = 13,
     .style = CtlDefault},
    {.kind = ControlKind::PushButton, .id = IdCancel, .text = "Cancel", .x = 131, .y = 74, .width = 43, .height = 13},
    {.kind = ControlKind::Static, .id = PromptText, .x = 33, .y = 7, .width = 207, .height = 50, .style = CtlNoPrefix},
    {.kind = ControlKind::CheckBox, .id = PromptPersistCheck, .x = 37, .y = 58, .width = 195, .height = 13},
    {.kind = ControlKind::Icon, .x = 6, .y = 6, .width = 18, .height = 18, .image = IconProgram},
    {.kind = ControlKind::PushButton, .id = PromptErrorLink, .text = "Click here for more info", .x = 17, .y = 46,
     .width = 211, .height = 12, .style = CtlFlat | CtlHidden},
};

// The one dialog registered directly by this file; the others come through the functions declared
// below.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogPrompt,
     .style = StylePopup | StyleCaption | StyleSysMenu | StyleModalFrame | StyleSystemModal | StyleForeground,
     .width = 246,
     .height = 95,
     .pointSize = 9,
     .controls = kPromptControls},
};

// Ties IconProgram to its pixels. The prompt's icon control names the same id, so removing this
// entry would leave it without an image.
const ImageResource kImages[] = {
    {.id = IconProgram, .xpm = kProgramIconXpm},
};

}  // namespace

// These functions are declared here and not in a header, so a signature that differs from its
// definition shows up only when linking.
void AddMainWindowResources(CResourceModule& module);  // main_window_resources.cpp
void AddPictureResources(CResourceModule& module);     // picture_resources.cpp
void AddMenuResources(CResourceModule& module);        // menu_resources.cpp
void AddStatsResources(CResourceModule& module);       // stats_resources.cpp
void AddFileInfoResources(CResourceModule& module);    // file_info_resources.cpp
void AddClipperResources(CResourceModule& module);     // clipper_resources.cpp
void AddAudioResources(CResourceModule& module);       // audio_resources.cpp
void AddMuxerTaskingSubtitleResources(CResourceModule& module);  // muxer_tasking_subtitle_resources.cpp
void AddVideoResources(CResourceModule& module);       // video_resources.cpp
void AddTimeStreamingResources(CResourceModule& module);  // time_streaming_resources.cpp
void AddDropBoxResources(CResourceModule& module);     // drop_box_resources.cpp

// Gathers all of the GUI's resources in the one module passed in. A new resource file needs both a
// declaration above and a call here.
void AddGuiResources(CResourceModule& module) {
    module.AddDialogs(kDialogs);
    module.AddImages(kImages);
    AddMainWindowResources(module);
    AddPictureResources(module);
    AddMenuResources(module);
    AddStatsResources(module);
    AddFileInfoResources(module);
    AddClipperResources(module);
    AddAudioResources(module);
    AddMuxerTaskingSubtitleResources(module);
    AddVideoResources(module);
    AddTimeStreamingResources(module);
    AddDropBoxResources(module);
}
