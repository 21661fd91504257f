// The start check of a decoder tool.
#include "core/tools/child_process.h"
#include "sources/tool_start.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>

using namespace decoder_checks;

namespace {

// The start check ends on the tool's first bytes or its exit, and a tool that
// dies without output still fails it (the shell stands in for a decoder).
TEST_F(DecoderSources, StartCheckPassesOnOutputOrASuccessfulEndOnly) {
    const struct {
        const char* script;  // %d: the pipe end the tool writes to
        bool started;
    } cases[] = {{"echo frame >&%d; exec sleep 30", true},
                 {"exit 3", false},
                 {"exit 0", true},
                 {"exec sleep 30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        int readFd = -1, writeFd = -1;
        ASSERT_TRUE(CreatePipePair(&readFd, &writeFd));
        std::string script = c.script;
        const size_t mark = script.find("%d");
        if (mark != std::string::npos) script.replace(mark, 2, std::to_string(writeFd));
        CChildProcess tool(0);
        const std::string line = "/bin/sh -c " + QuoteArgument(script);
        EXPECT_EQ(c.started, StartDecoder(tool, StartWay::Spawn, line, writeFd, readFd, 200));
        EXPECT_EQ(-1, writeFd) << "the program's copy of the tool's end is closed";
        if (mark != std::string::npos) {
            char text[5] = {};
            EXPECT_EQ(5, ReadFd(readFd, text, sizeof text));
        }
        tool.Kill();
        CloseFd(readFd);
    }
}

}  // namespace
