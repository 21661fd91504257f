/*
 * Runs a program from its argument list and keeps its output only if it both printed something and
 * ended in time.
 */
#include "server/tool_report.h"

#include "core/tools/child_process.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <algorithm>

bool RunToolReport(const std::vector<std::string>& argv, bool withErrors, int timeoutMs, std::string& report) {
    report.clear();
    if (argv.empty() || argv[0].empty()) return false;
    std::string commandLine;
    // Each argument is quoted separately, so one with spaces stays one argument in the joined
    // line.
    for (const std::string& argument : argv) commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(argument);
    const uint32_t flags = GrowableOutput | PipeStdout | (withErrors ? static_cast<uint32_t>(StderrToStdout) : 0u);
    CChildProcess child(flags);
    if (!child.Run(commandLine.c_str())) return false;
    const int64_t start = GetTime();
    const int length = child.ReadAll(timeoutMs);
    // Reading and waiting share one limit: after 15000 of 20000 ms spent reading, 5000 remain, and
    // never less than 0.
    const int left = std::max<int>(0, timeoutMs - static_cast<int>(GetTime() - start));
    // Output cut off by the limit, or a program that closed its output and
    // went on, is no report.
    const bool ended = child.Wait(left) == 1;
    // Copied before Close, while the child still holds its output.
    if (ended && length > 0) report.assign(child.GetOutput(), static_cast<size_t>(length));
    child.Close();
    return !report.empty();
}
