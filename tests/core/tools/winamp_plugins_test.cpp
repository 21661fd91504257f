// The host side of the Winamp plug-in records.
#include "core/tools/winamp_plugins.h"

#include <gtest/gtest.h>

namespace {

// Fills a zeroed plug-in record with the host's entries and calls them as a plug-in would, then
// calls the shared listing output module directly.
TEST(WinampHost, FillsTheInputModulesHostEntries) {
    WinampInModule module{};
    int library = 0;
    FillInModuleHost(module, &library, ListingOutModule());
    EXPECT_EQ(nullptr, module.mainWindow);
    EXPECT_EQ(&library, module.library);
    EXPECT_EQ(ListingOutModule(), module.outMod);
    // Four shorts make two stereo frames, so the count expected back is 2 frames and not 4
    // samples.
    short samples[4] = {1, 2, 3, 4};
    EXPECT_EQ(2, module.DspDoSamples(samples, 2, 16, 2, 44100)) << "the DSP entry returns its count unchanged";
    EXPECT_EQ(0, module.DspIsActive());
    EXPECT_EQ(0, module.SAGetMode());

    const WinampOutModule& out = *ListingOutModule();
    EXPECT_EQ(16, out.version);
    EXPECT_EQ(65537, out.id);
    EXPECT_STREQ("", out.description);
    EXPECT_EQ(0, out.Open(44100, 2, 16, 0, 0));
    EXPECT_EQ(0, out.Write(nullptr, 0));
    EXPECT_EQ(1024, out.CanWrite());
    EXPECT_EQ(0, out.IsPlaying());
}

}  // namespace
