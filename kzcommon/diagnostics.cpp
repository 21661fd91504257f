/*
 * Formats a printf-style message into a 1024-byte stack buffer, cutting what does not fit, and
 * passes it to one process-wide atomic sink.
 */
#include "kzcommon/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

void ToStderr(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<DiagnosticSink> g_sink{ToStderr};

}  // namespace

// Null brings standard error back, so Diagnose can call the sink unchecked.
void SetDiagnosticSink(DiagnosticSink sink) { g_sink = sink ? sink : ToStderr; }

void Diagnose(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_sink.load()(line);
}
