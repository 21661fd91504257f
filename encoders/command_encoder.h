// What the command-line video encoders' Prepare steps share.
#pragma once

#include <string>

struct TranscodeJob;

// Where a pass that keeps only its statistics writes its output ("NUL" on the tools' home system).
constexpr const char* kNullOutput = "/dev/null";

// Logs the string-table text of key with a message box; false, for Prepare to return.
bool RefusePrepare(TranscodeJob* job, const char* key);

// A value between double quotes, escaped so the tool receives exactly this text.
std::string QuotedValue(const std::string& text);
