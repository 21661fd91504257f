/*
 * Picks the stream a task works on: its own track id when the matching flag is set, else the
 * preference, plus an offset.
 */
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"

#include <vector>

namespace {

template <typename Info>
const Info* SelectTrack(const std::vector<Info>& list, int base, int offset) {
    if (list.empty()) return nullptr;
    long long i = static_cast<long long>(base) + offset;
    // Position 0, negatives and positions past the end give the first stream: with two streams, 1
    // + 1 = 2 does.
    if (i <= 0 || static_cast<unsigned long long>(i) >= list.size()) return &list.front();
    return &list[static_cast<size_t>(i)];
}

}  // namespace

const AudioStreamInfo* Task::SelectAudioTrack(int offset) const {
    int base = (flags & TaskOwnAudioId) ? aid : GetPrefInt("overall.decoding.aid");
    return SelectTrack(audioStreams, base, offset);
}

const VideoStreamInfo* Task::SelectVideoTrack(int offset) const {
    int base = (flags & TaskOwnVideoId) ? vid : GetPrefInt("overall.decoding.vid");
    return SelectTrack(videoStreams, base, offset);
}
