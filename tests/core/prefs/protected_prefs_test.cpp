// The keys that outside clients may never set.
#include "core/prefs/protected_prefs.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ProtectedPrefKeys, ProgramsCommandsAndOptionsAreProtected) {
    // Case does not matter, and path counts at either end of the last part, as in path10bit and
    // decoderPath. The rule works key by key: muxer.atom.ini is protected while its neighbour
    // enabled is not. Empty and null keys answer false.
    const std::pair<const char*, bool> cases[] = {
        {"audioenc.lame.path", true},       {"AUDIOENC.LAME.PATH", true},
        {"videoenc.x264.path10bit", true},  {"videoenc.xvid.path_sse3", true},
        {"audioenc.wavpack.decoderPath", true}, {"overall.preview.extPlayerPath", true},
        {"audioenc.cli.command", true},     {"Audioenc.CLI.Command", true},
        {"videoenc.x264.options", true},    {"muxer.mp4box.OPTIONS", true},
        {"audioenc.lame.bitrate", false},   {"audioenc.cli.fileext", false},
        {"overall.audio.format", false},    {"", false},
        {"muxer.atom.ini", true},           {"muxer.atom.enabled", false},
        // The tree reads '/' as '.': the same keys.
        {"audioenc/cli/command", true},     {"muxer/atom/ini", true},
        {"audioenc/lame/bitrate", false},
        {nullptr, false},
    };
    // The message swaps a null key for a word, since a null character pointer must not be
    // streamed.
    for (const auto& [key, expected] : cases) EXPECT_EQ(expected, IsProtectedPrefKey(key)) << (key ? key : "null");
}

}  // namespace
