// The clip window (dialog 284) and the pictures of its buttons.
#include "gui/resource_ids.h"
#include "gui/resources.h"
#include "gui/shared_pictures.h"

namespace {

using K = ControlKind;

// An XPM picture: the first string gives 16 columns, 16 rows, 2 colours and 1 character per pixel.
// The next two define the colours, a space for transparent and "#" for the drawn pixels, and then
// come 16 strings of 16 characters. A row added, dropped or changed in length must agree with that
// first string, or the picture no longer parses. This one is a speaker with sound waves. It
// belongs to the icon without an id, which ends at x 174, just before the volume bar 1068 at 176.
const char* const kClipVolumeXpm[] = {"16 16 2 1", "  c None", "# c #37474F",
                                      "                ",
                                      "       #        ",
                                      "      ##    #   ",
                                      "     ###     #  ",
                                      "    ####  #   # ",
                                      " #######   #  # ",
                                      " #######   #  # ",
                                      " #######   #  # ",
                                      " #######   #  # ",
                                      " #######   #  # ",
                                      " #######  #   # ",
                                      "    ####     #  ",
                                      "     ###    #   ",
                                      "      ##        ",
                                      "       #        ",
                                      "                "};

// Two bars, each 4 pixels wide and 12 high, with a 2-pixel gap between them; the rows add up as 3
// + 4 + 2 + 4 + 3 = 16. It is drawn on button 1237, which both pauses and resumes: CClipper calls
// the same toggle for either and does not swap the picture, so the bars stay while the player is
// paused. The dark grey is the one used for the speaker and the camera, whereas the play mark is
// green and the two seek pictures are blue; a new colour for the grey set has to be changed in
// three arrays.
const char* const kClipPauseXpm[] = {"16 16 2 1", "  c None", "# c #37474F",
                                     "                ",
                                     "                ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "   ####  ####   ",
                                     "                ",
                                     "                "};

// Play from the in point: a mark and a triangle.
const char* const kClipPlayXpm[] = {"16 16 2 1", "  c None", "# c #2E7D32",
                                    "                ",
                                    "                ",
                                    "  ##  #         ",
                                    "  ##  ##        ",
                                    "  ##  ####      ",
                                    "  ##  #####     ",
                                    "  ##  ######    ",
                                    "  ##  ########  ",
                                    "  ##  ########  ",
                                    "  ##  ######    ",
                                    "  ##  #####     ",
                                    "  ##  ####      ",
                                    "  ##  ##        ",
                                    "  ##  #         ",
                                    "                ",
                                    "                "};

// A camera: an outline 14 pixels wide and 11 high, with a small hump above it and a round lens
// inside. The spaces within the outline are transparent like those around it, so the button's own
// face shows through the body and the lens, whatever colour the desktop theme gives it. Button
// 1242 carries it. Pressing that asks the player for a screenshot, and the message afterwards
// appears once the player has reported a file name, so the picture on the button gives no sign of
// success by itself.
const char* const kClipScreenshotXpm[] = {"16 16 2 1", "  c None", "# c #37474F",
                                          "                ",
                                          "                ",
                                          "     ####       ",
                                          " ############## ",
                                          " #            # ",
                                          " #    ####    # ",
                                          " #   #    #   # ",
                                          " #  #      #  # ",
                                          " #  #      #  # ",
                                          " #  #      #  # ",
                                          " #   #    #   # ",
                                          " #    ####    # ",
                                          " #            # ",
                                          " ############## ",
                                          "                ",
                                          "                "};

// Two triangles pointing left, 10 rows high with 3 empty rows above and below. Each row is the
// mirror image of the same row in kClipForwardXpm: "       #      # " here is " #      #       "
// there. A change to one shape therefore has to be mirrored in the other to keep the pair alike.
// Button 1243 shows it and seeks 10 seconds back from the playing position; the step is set in
// CClipper::OnCommand, not here.
const char* const kClipBackXpm[] = {"16 16 2 1", "  c None", "# c #1565C0",
                                    "                ",
                                    "                ",
                                    "                ",
                                    "       #      # ",
                                    "      ##     ## ",
                                    "    ####   #### ",
                                    "   #####  ##### ",
                                    " ############## ",
                                    " ############## ",
                                    "   #####  ##### ",
                                    "    ####   #### ",
                                    "      ##     ## ",
                                    "       #      # ",
                                    "                ",
                                    "                ",
                                    "                "};

// The counterpart of kClipBackXpm, with the triangles pointing right, for button 1245, which seeks
// 10 seconds ahead. The two middle rows join both triangles into one line of 14 pixels, leaving
// one transparent column at either edge. The blue is the same #1565C0 as in the other seek
// picture. It is written out in both arrays, because an XPM carries its own colour table and
// cannot refer to another picture's.
const char* const kClipForwardXpm[] = {"16 16 2 1", "  c None", "# c #1565C0",
                                       "                ",
                                       "                ",
                                       "                ",
                                       " #      #       ",
                                       " ##     ##      ",
                                       " ####   ####    ",
                                       " #####  #####   ",
                                       " ############## ",
                                       " ############## ",
                                       " #####  #####   ",
                                       " ####   ####    ",
                                       " ##     ##      ",
                                       " #      #       ",
                                       "                ",
                                       "                ",
                                       "                "};

// Track bars are 22 units tall: the toolkit draws none lower than about 36 pixels.
constexpr ControlTemplate kClipperControls[] = {
    // The picture, the clip's segment under it, the playing position.
    {.kind = K::Static, .id = 1219, .x = 4, .y = 4, .width = 240, .height = 150},
    {.kind = K::Static, .id = 1224, .x = 4, .y = 156, .width = 240, .height = 6},
    {.kind = K::TrackBar, .id = 1084, .x = 4, .y = 164, .width = 240, .height = 24},
    {.kind = K::Static, .id = 1220, .x = 4, .y = 180, .width = 240, .height = 8, .style = CtlCenter},
    {.kind = K::PushButton, .id = 1106, .x = 4, .y = 192, .width = 18, .height = 14, .image = ImageClipPlay},
    {.kind = K::PushButton, .id = 1107, .x = 24, .y = 192, .width = 18, .height = 14, .image = ImageClipStop},
    {.kind = K::PushButton, .id = 1237, .x = 44, .y = 192, .width = 18, .height = 14, .image = ImageClipPause},
    {.kind = K::PushButton, .id = 1243, .x = 64, .y = 192, .width = 18, .height = 14, .image = ImageClipBack},
    {.kind = K::PushButton, .id = 1245, .x = 84, .y = 192, .width = 18, .height = 14, .image = ImageClipForward},
    {.kind = K::PushButton, .id = 1242, .x = 104, .y = 192, .width = 18, .height = 14, .image = ImageClipScreenshot},
    {.kind = K::PushButton, .id = 1105, .x = 126, .y = 192, .width = 30, .height = 14},
    {.kind = K::Icon, .x = 162, .y = 193, .width = 12, .height = 12, .image = ImageClipVolume},
    {.kind = K::TrackBar, .id = 1068, .x = 176, .y = 188, .width = 68, .height = 22},
    // The in and out points.
    {.kind = K::PushButton, .id = 1221, .text = "_mark_in", .x = 4, .y = 212, .width = 44, .height = 14},
    {.kind = K::CheckBox, .id = 1247, .text = "_in_time", .x = 52, .y = 214, .width = 44, .height = 10},
    {.kind = K::Edit, .id = 1132, .x = 98, .y = 212, .width = 44, .height = 12},
    {.kind = K::PushButton, .id = 1104, .text = "_mark_out", .x = 4, .y = 230, .width = 44, .height = 14},
    {.kind = K::CheckBox, .id = 1248, .text = "_out_time", .x = 52, .y = 232, .width = 44, .height = 10},
    {.kind = K::Edit, .id = 1225, .x = 98, .y = 230, .width = 44, .height = 12},
    {.kind = K::CheckBox, .id = 1241, .text = "_loop_play", .x = 150, .y = 214, .width = 90, .height = 10},
    // Deinterlacing.
    {.kind = K::Static, .text = "_deint", .x = 250, .y = 4, .width = 140, .height = 8},
    {.kind = K::RadioButton, .id = 1293, .text = "_auto", .x = 254, .y = 16, .width = 40, .height = 10,
     .style = CtlGroup},
    {.kind = K::RadioButton, .id = 1164, .text = "_enabled", .x = 296, .y = 16, .width = 46, .height = 10},
    {.kind = K::RadioButton, .id = 1236, .text = "_disabled", .x = 344, .y = 16, .width = 50, .height = 10},
    {.kind = K::Static, .text = "_algorithm", .x = 254, .y = 34, .width = 44, .height = 8},
    {.kind = K::DropList, .id = 1130, .x = 300, .y = 30, .width = 94, .height = 100},
    // Effects.
    {.kind = K::Static, .text = "_effects", .x = 250, .y = 56, .width = 140, .height = 8},
    {.kind = K::Static, .text = "_denoiser", .x = 254, .y = 70, .width = 44, .height = 8},
    {.kind = K::DropList, .id = 1239, .x = 300, .y = 66, .width = 94, .height = 100},
    {.kind = K::Static, .text = "_auto_level", .x = 254, .y = 94, .width = 44, .height = 8},
    {.kind = K::DropList, .id = 1238, .x = 300, .y = 90, .width = 94, .height = 100},
    {.kind = K::Static, .text = "_deblock", .x = 254, .y = 118, .width = 44, .height = 8},
    {.kind = K::CheckBox, .id = 1240, .text = "_horizontal", .x = 300, .y = 117, .width = 46, .height = 10},
    {.kind = K::CheckBox, .id = 1067, .text = "_vertical", .x = 348, .y = 117, .width = 46, .height = 10},
    {.kind = K::Static, .text = "_dering", .x = 254, .y = 132, .width = 44, .height = 8},
    {.kind = K::CheckBox, .id = 1069, .text = "_enabled", .x = 300, .y = 131, .width = 46, .height = 10},
    {.kind = K::Static, .text = "_brightness", .x = 254, .y = 151, .width = 44, .height = 8},
    {.kind = K::TrackBar, .id = 1088, .x = 300, .y = 144, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1090, .x = 366, .y = 149, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_contrast", .x = 254, .y = 173, .width = 44, .height = 8},
    {.kind = K::TrackBar, .id = 1089, .x = 300, .y = 166, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1091, .x = 366, .y = 171, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_saturation", .x = 254, .y = 195, .width = 44, .height = 8},
    {.kind = K::TrackBar, .id = 1092, .x = 300, .y = 188, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1093, .x = 366, .y = 193, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_hue", .x = 254, .y = 217, .width = 44, .height = 8},
    {.kind = K::TrackBar, .id = 1094, .x = 300, .y = 210, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1095, .x = 366, .y = 215, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_gamma", .x = 254, .y = 239, .width = 30, .height = 8},
    {.kind = K::Static, .text = "(R)", .x = 284, .y = 239, .width = 14, .height = 8},
    {.kind = K::TrackBar, .id = 1096, .x = 300, .y = 232, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1097, .x = 366, .y = 237, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_gamma", .x = 254, .y = 261, .width = 30, .height = 8},
    {.kind = K::Static, .text = "(G)", .x = 284, .y = 261, .width = 14, .height = 8},
    {.kind = K::TrackBar, .id = 1098, .x = 300, .y = 254, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1099, .x = 366, .y = 259, .width = 28, .height = 12},
    {.kind = K::Static, .text = "_gamma", .x = 254, .y = 283, .width = 30, .height = 8},
    {.kind = K::Static, .text = "(B)", .x = 284, .y = 283, .width = 14, .height = 8},
    {.kind = K::TrackBar, .id = 1100, .x = 300, .y = 276, .width = 64, .height = 22},
    {.kind = K::Edit, .id = 1101, .x = 366, .y = 281, .width = 28, .height = 12},
    {.kind = K::PushButton, .id = 1083, .text = "_apply", .x = 300, .y = 302, .width = 46, .height = 14},
    {.kind = K::PushButton, .id = 1082, .text = "_revert", .x = 348, .y = 302, .width = 46, .height = 14},
    {.kind = K::PushButton, .id = IdOk, .text = "_ok", .x = 300, .y = 320, .width = 46, .height = 14,
     .style = CtlDefault},
    {.kind = K::PushButton, .id = IdCancel, .text = "_cancel", .x = 348, .y = 320, .width = 46, .height = 14},
};

// The id is what the CClipper constructor puts into templateId, and that is how the class finds
// this layout. The size has to enclose the controls by hand: the lowest row, OK and Cancel, starts
// at 320 and is 14 high, so it ends at 334 of 338, and Cancel ends at 348 + 46 = 394 of 400. A
// control placed further down or to the right needs a larger height or width here. The entry
// refers to kClipperControls, which is at namespace scope and therefore exists as long as the
// program runs.
constexpr DialogTemplate kDialogs[] = {
    {.id = DialogClipper, .style = StylePopup | StyleCaption | StyleSysMenu, .width = 400, .height = 338,
     .pointSize = 8, .caption = "_menu_clip_effect", .controls = kClipperControls},
};

// Joins the image ids named in the control rows to the pixel arrays. The template uses seven
// images and there are seven rows here, so a new picture needs three things: an array, an id and a
// row in this table. The stop picture is the exception, with no array above: kStopXpm comes from
// the shared pictures, so redrawing it also changes it wherever else it is used. The rows hold
// pointers to arrays that last for the whole run, so nothing has to be freed.
const ImageResource kImages[] = {
    {.id = ImageClipVolume, .xpm = kClipVolumeXpm},   {.id = ImageClipPause, .xpm = kClipPauseXpm},
    {.id = ImageClipPlay, .xpm = kClipPlayXpm},       {.id = ImageClipStop, .xpm = kStopXpm},
    {.id = ImageClipScreenshot, .xpm = kClipScreenshotXpm}, {.id = ImageClipBack, .xpm = kClipBackXpm},
    {.id = ImageClipForward, .xpm = kClipForwardXpm},
};

}  // namespace

// Registers the window's layout and pictures with a module. CClipper::Open creates its dialog from
// ProgramModule(), so that is the module to pass, and this has to run before the window is first
// opened. If the dialog cannot be created, Open gives its task back and returns -1. The function
// stands outside the unnamed namespace because it is the one way in to the tables above, which
// have internal linkage.
void AddClipperResources(CResourceModule& module) {
    // Hands over the whole table, so a second dialog added to kDialogs is registered without a
    // change here. The control ids inside it are plain numbers that must equal those in
    // ClipperControl and g_bindings; the compiler does not compare them, and a control whose
    // number differs is not found by GetItem.
    module.AddDialogs(kDialogs);
    // Dialog and pictures refer to each other by id alone, not by pointer. Registering the layout
    // without this call would leave the transport buttons and the speaker icon with ids that have
    // no picture behind them, and those buttons have no text to show instead.
    module.AddImages(kImages);
}
