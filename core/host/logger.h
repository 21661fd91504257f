// Logger: tagged, time-stamped lines to the host's log view and, when open,
// to the process-wide log file. Loggers are plain values owned by one object
// or call; the file gets each line in one write, so threads never mix lines.
#pragma once

#include "core/host/one_arg_format.h"

#include <cstdint>
#include <string>

struct Logger {
    char tag[32] = "";
    int32_t popupCount = 0;

    Logger() = default;
    explicit Logger(const char* tagText);

    // Writes one line; the first popupLimit lines are also shown as error messages.
    void Write(const char* text, int popupLimit = 0);
    void Log(const std::string& text, int popupLimit = 0) { Write(text.c_str(), popupLimit); }
    // The core's string-table text of a key.
    void LogMessage(const char* key, int popupLimit = 0);
    // The string-table text of a key used as a format for one argument.
    void LogMessageFormat(const char* key, const FormatArg& arg, int popupLimit = 0);
    void LogFormat(const char* format, const FormatArg& arg);
};

void CopyTag(Logger& logger, const char* text);
void LogLine(Logger& logger, const char* text, int popupLimit = 0);
// The log line for a text and tag at the current local time.
std::string BuildLogLine(const char* text, const char* tag);

// 0 when the file is open for appending (created when missing).
int OpenLogFile(const char* path);
void CloseLogFile();
bool IsLogFileOpen();

// Sends the common library's failure reports through a logger with an empty tag.
void RouteDiagnosticsToLog();
