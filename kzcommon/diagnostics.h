// Where the common library reports why a call failed. The core routes these
// lines into its logger; until then they go to standard error.
#pragma once

using DiagnosticSink = void (*)(const char* line);

void SetDiagnosticSink(DiagnosticSink sink);
void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));
