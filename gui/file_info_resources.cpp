// Dialog 201, the media-information window: a column of labelled read-only
// fields over the media-information tool's report.
#include "gui/file_info_fields.h"
#include "gui/resources.h"

namespace {

constexpr int16_t kRowHeight = 12;
// The pitch exceeds the height by 2, which is the gap between one field and the next.
constexpr int16_t kRowPitch = 14;
constexpr int16_t kLabelX = 6, kLabelWidth = 58;
constexpr int16_t kFieldX = 66, kFieldWidth = 250;
constexpr int16_t kFirstRow = 6;

// The extra 2 lowers the text against the field beside it: in row 3 the label is at 6 + 42 + 2 =
// 50 and the field at 48.
constexpr ControlTemplate Label(const char* text, int row) {
    return {.kind = ControlKind::Static, .text = text, .x = kLabelX,
            .y = static_cast<int16_t>(kFirstRow + row * kRowPitch + 2), .width = kLabelWidth, .height = kRowHeight};
}
constexpr ControlTemplate Field(int id, int row) {
    return {.kind = ControlKind::Edit, .id = id, .x = kFieldX, .y = static_cast<int16_t>(kFirstRow + row * kRowPitch),
            .width = kFieldWidth, .height = kRowHeight, .style = CtlReadOnly};
}

// Counts the 13 rows above, 0 to 12, giving 6 + 182 + 4 = 192. A row added to the table needs a
// higher count here, or the report covers it.
constexpr int16_t kReportTop = kFirstRow + 13 * kRowPitch + 4;
constexpr int16_t kReportHeight = 170;

// A label and its field belong together only by the equal row number passed to both. The report
// starts at the labels' edge and spans both columns, 66 + 250 - 6 = 310 wide.
constexpr ControlTemplate kFileInfoControls[] = {
    Label("File Name:", 0),    Field(FileInfoName, 0),    Label("Title:", 1),        Field(FileInfoTitle, 1),
    Label("Artist:", 2),       Field(FileInfoArtist, 2),  Label("Album:", 3),        Field(FileInfoAlbum, 3),
    Label("Year:", 4),         Field(FileInfoYear, 4),    Label("Track No:", 5),     Field(FileInfoTrack, 5),
    Label("Chapter No:", 6),   Field(FileInfoChapter, 6), Label("Genre:", 7),        Field(FileInfoGenre, 7),
    Label("Comment:", 8),      Field(FileInfoComment, 8), Label("File Size:", 9),    Field(FileInfoSize, 9),
    Label("Start Offset:", 10), Field(FileInfoStart, 10), Label("Duration:", 11),    Field(FileInfoDuration, 11),
    Label("Disc Root:", 12),   Field(FileInfoDiscRoot, 12),
    {.kind = ControlKind::Edit, .id = FileInfoReport, .x = kLabelX, .y = kReportTop,
     .width = kFieldX + kFieldWidth - kLabelX, .height = kReportHeight, .style = CtlReadOnly | CtlMultiline},
};

// The size follows from the report box, 322 by 368, which leaves a margin of 6 to its right and
// below it.
constexpr DialogTemplate kFileInfoDialog[] = {
    {.id = kFileInfoDialogId,
     .style = StylePopup | StyleCaption | StyleSysMenu,
     .width = kFieldX + kFieldWidth + kLabelX,
     .height = kReportTop + kReportHeight + 6,
     .caption = "_media_info",
     .controls = kFileInfoControls},
};

}  // namespace

void AddFileInfoResources(CResourceModule& module) { module.AddDialogs(kFileInfoDialog); }
