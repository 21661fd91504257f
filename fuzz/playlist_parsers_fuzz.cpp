// libFuzzer target: arbitrary bytes read as a playlist and as a cue sheet.
// Both are outside input; whatever they hold must parse without a crash, a
// read past the text or an allocation sized by a number in it.
#include "core/tasks/cue_sheet.h"
#include "core/tasks/playlist_text.h"
#include "core/tasks/task.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlaylistText list = ParsePlaylist(text, "/lists/");
    (void)list;

    CCueSheet sheet;
    sheet.text.assign(text);
    sheet.audioPath = "/rips/sheet.cue";
    int32_t tracks = sheet.Parse();
    for (int32_t n = 0; n <= tracks; ++n) {
        Task task;
        sheet.GetTrackInfo(n, &task);
    }
    return 0;
}
