// The media-information window's template and its controls.
#pragma once

constexpr int kFileInfoDialogId = 201;
// The values are ids, not rows: FileInfoSize, 1101, sits in row 9, above FileInfoStart, 1099, in
// row 10. They must stay distinct.
enum FileInfoControl : int {
    FileInfoReport = 1070,
    FileInfoName = 1090,
    FileInfoTitle = 1091,
    FileInfoArtist = 1092,
    FileInfoAlbum = 1093,
    FileInfoYear = 1094,
    FileInfoTrack = 1095,
    FileInfoChapter = 1096,
    FileInfoGenre = 1097,
    FileInfoComment = 1098,
    FileInfoStart = 1099,
    FileInfoDuration = 1100,
    FileInfoSize = 1101,
    FileInfoDiscRoot = 1102,
};
