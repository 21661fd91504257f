// The task's audio and video track chosen by its own number or the setting.
#include "core/tasks/task.h"
#include "tests/sources/source_fixture.h"

#include <cstdint>

namespace {

using AudioSources = SourceTest;

// aid, vid and the setting are positions in the list, not stream ids: position 2 yields id 12. The
// offset is added to the position, and a sum outside the list picks the first track, as 2 + 1 does
// with three tracks and 0 - 1 does below zero. The task's own number counts only while its flag is
// set, and an empty list gives null.
TEST_F(AudioSources, TrackSelectionFallsBackToTheFirst) {
    Task task;
    EXPECT_EQ(nullptr, task.SelectAudioTrack(0));
    task.audioStreams.resize(3);
    for (int i = 0; i < 3; ++i) task.audioStreams[i].id = 10 + i;
    struct Case {
        uint32_t flags;
        int own, pref, offset, expectedId;
    } cases[] = {
        {0, 0, 1, 0, 11},  {0, 0, 1, 1, 12},  {0, 0, 2, 1, 10},  // beyond the end
        {0, 0, 0, -1, 10}, {TaskOwnAudioId, 2, 0, 0, 12},
    };
    for (const Case& c : cases) {
        task.flags = c.flags;
        task.aid = uint16_t(c.own);
        SetPrefInt("overall.decoding.aid", c.pref);
        EXPECT_EQ(c.expectedId, task.SelectAudioTrack(c.offset)->id) << c.pref << "+" << c.offset;
    }
    task.videoStreams.resize(2);
    task.videoStreams[1].id = 5;
    task.flags = TaskOwnVideoId;
    task.vid = 1;
    EXPECT_EQ(5, task.SelectVideoTrack(0)->id);
    // Own position 1 plus offset 1 is past the two streams, so video falls back to the first as
    // well.
    EXPECT_EQ(&task.videoStreams[0], task.SelectVideoTrack(1));
}

}  // namespace
