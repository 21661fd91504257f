/*
 * Checks the text shown for a task in the list's cells, without a window. The tests fill in a Task
 * by hand and pass it to a single formatter, or to BuildRowCells, which gives a whole row indexed
 * by the column constants. A value that is unknown or does not apply comes out as empty text, not
 * as a zero.
 */
#include "gui/file_list_cells.h"

#include "core/files/file_types.h"
#include "core/tasks/task.h"

#include <gtest/gtest.h>

namespace {

TEST(FileListCells, SizeDurationStateAndSpeed) {
    // Sizes stay in KB below 10240 and turn into MB from there: 10240 / 1024 = 10. A begin or an
    // end means that only part of the file is used, so the file's size is not shown.
    struct {
        int32_t sizeKB, begin, end;
        const char* text;
    } sizes[] = {{0, 0, 0, ""}, {1, 0, 0, "1 KB"}, {10239, 0, 0, "10239 KB"}, {10240, 0, 0, "10 MB"},
                 {5000, 10, 0, ""}, {5000, 0, 20, ""}};
    for (const auto& c : sizes) {
        Task task;
        task.size = c.sizeKB;
        task.begin = c.begin;
        task.end = c.end;
        EXPECT_EQ(SizeCellText(task), c.text) << c.sizeKB;
    }
    // Milliseconds are cut to whole seconds, not rounded, so 999 gives 00:00. The hour field
    // appears from 3600000 ms on.
    struct {
        int32_t ms;
        const char* text;
    } durations[] = {{0, ""}, {999, "00:00"}, {125000, "02:05"}, {3599000, "59:59"}, {3600000, "1:00:00"}, {45296000, "12:34:56"}};
    for (const auto& c : durations) EXPECT_EQ(DurationCellText(c.ms), c.text) << c.ms;

    Task task;
    task.state = static_cast<TaskState>(12);
    EXPECT_EQ(StateCellText(task), "Error");
    task.state = TaskState::Error;
    task.error = static_cast<TaskError>(7);
    EXPECT_EQ(StateCellText(task), "Error (7)");
    task.state = TaskState::Encoding;
    task.error = TaskError::None;
    EXPECT_EQ(SpeedCellText(task), "");
    // The speed has one decimal while encoding and two once done.
    task.videoProgress.speed = 2.345f;
    EXPECT_EQ(SpeedCellText(task), "2.3X");
    task.state = TaskState::Done;
    EXPECT_EQ(SpeedCellText(task), "2.35X");
    // 42.25 is exact in binary, and the tie rounds to the even digit, 42.2.
    EXPECT_EQ(ProgressCellText(42.25f), "42.2%");
}

// An alias beats the tags, and the tags need both artist and title; otherwise the name comes from
// the source, with track and chapter added when non-zero. An empty source gives an empty name
// whatever else is set. A backslash separates folders only in a Windows path, since elsewhere it
// may belong to the file name.
TEST(FileListCells, DisplayNames) {
    struct {
        const char* source;
        const char* alias;
        const char* artist;
        const char* title;
        uint16_t track, chapter;
        const char* name;
    } cases[] = {
        {"", "alias", nullptr, nullptr, 0, 0, ""},
        {"/m/a.avi", "Shown", "Art", "Tit", 0, 0, "Shown"},
        {"/m/a.avi", nullptr, "Art", "Tit", 0, 0, "Art - Tit"},
        {"/m/a.avi", nullptr, "Art", nullptr, 0, 0, "a.avi"},
        {"dvd://", nullptr, nullptr, nullptr, 0, 0, "DVD"},
        {"dvdnav://2", nullptr, nullptr, nullptr, 2, 3, "DVD Track 2 Chapter 3"},
        {"vcd://", nullptr, nullptr, nullptr, 0, 0, "VCD"},
        {"vcd://", nullptr, nullptr, nullptr, 4, 0, "VCD Track 4"},
        {"/m/album.wav", nullptr, nullptr, nullptr, 3, 0, "album.wav (Track 3)"},
        {"/m/disc.iso", nullptr, nullptr, nullptr, 1, 2, "disc.iso (Track 1 Chapter 2)"},
        {"http://host/x/clip.mp4", nullptr, nullptr, nullptr, 0, 0, "http://host/x/clip.mp4"},
        {"/m/odd\\name.avi", nullptr, nullptr, nullptr, 0, 0, "odd\\name.avi"},
        {"C:\\media\\win.avi", nullptr, nullptr, nullptr, 0, 0, "win.avi"},
        {"/m/Ünïcode 名前.mkv", nullptr, nullptr, nullptr, 0, 0, "Ünïcode 名前.mkv"},
    };
    for (const auto& c : cases) {
        Task task;
        SetString(&task.source, c.source);
        SetString(&task.alias, c.alias);
        SetString(&task.artist, c.artist);
        SetString(&task.title, c.title);
        // Either tag sets the flag, so the row with only an artist tests the fallback to the file
        // name and not a missing flag.
        if (c.artist || c.title) task.flags |= TaskHasTags;
        task.track = c.track;
        task.chapter = c.chapter;
        EXPECT_EQ(DisplayName(task), c.name) << c.source;
    }
}

TEST(FileListCells, TheOutputCellOnlyForAFileTheUserSet) {
    Task task;
    SetString(&task.source, "/m/a.avi");
    SetString(&task.destFile, "/out/a.mkv");
    task.fileType = &GetFileType("/m/a.avi");
    task.group = 3;
    // The destination is already set here, but without TaskFixedDest it does not count as the
    // user's choice.
    EXPECT_EQ(BuildRowCells(task)[ColumnOutput], "");
    task.flags |= TaskFixedDest;
    RowCells cells = BuildRowCells(task);
    EXPECT_EQ(cells[ColumnOutput], "/out/a.mkv");
    EXPECT_EQ(cells[ColumnGroup], "3");
    EXPECT_EQ(cells[ColumnType], GetFileType("/m/a.avi").description);
    EXPECT_EQ(cells[ColumnState], "Ready");
}

}  // namespace
