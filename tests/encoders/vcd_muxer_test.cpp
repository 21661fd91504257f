// vcdimager's command from its template.
#include "platform/command_line.h"
#include "tests/encoders/muxer_fixture.h"

#include <string>
#include <vector>

namespace {

// Checks that the muxer's name selects the command template: the default yields a vcdimager call,
// while "None" yields an empty command. The size assertion protects the indexing after it.
TEST_F(MuxerTest, VcdCommandComesFromItsTemplate) {
    auto muxer = Make(MuxerVcd);
    std::vector<std::string> argv = CommandLineToArgv(muxer->BuildCommand(&job, "/o/r.bin"));
    ASSERT_GE(argv.size(), 4u);
    EXPECT_EQ("vcdimager", argv[0]);
    EXPECT_EQ("-t", argv[1]);
    EXPECT_EQ("vcd2", argv[2]);
    muxer->name = "None";
    EXPECT_EQ("", muxer->BuildCommand(&job, "/o/r.bin"));
}

}  // namespace
