/*
 * Builds time-stamped log lines and sends each to the host's log view and then to the shared log
 * file, if one is open. The message and format methods all end in Logger::Write, which also
 * decides whether a line is shown as an error message. The file descriptor is process-wide and
 * guarded by a mutex, while the count of messages shown belongs to each logger.
 */
#include "core/host/logger.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "kzcommon/diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// The descriptor is read by every logging thread and changed only at open and close.
std::mutex g_fileMutex;
int g_fileFd = -1;

void AppendToFile(const std::string& line) {
    std::string record = line + "\r\n";
    // Held over the whole loop, so a line that needs several writes is not mixed with another
    // thread's.
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (g_fileFd < 0) return;
    const char* p = record.data();
    size_t left = record.size();
    while (left) {
        ssize_t n = ::write(g_fileFd, p, left);
        // A signal interrupted the write before any byte went out, so the same part is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

Logger::Logger(const char* tagText) { CopyTag(*this, tagText); }

void CopyTag(Logger& logger, const char* text) {
    std::strncpy(logger.tag, text ? text : "", sizeof logger.tag - 1);
    // strncpy adds no terminator when the text fills the space, so a longer tag is cut to 31
    // characters and ended here.
    logger.tag[sizeof logger.tag - 1] = '\0';
}

std::string BuildLogLine(const char* text, const char* tag) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d-%02d %02d:%02d:%02d] ", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = stamp;
    line += text ? text : "";
    if (tag && *tag) {
        line += " [";
        line += tag;
        line += ']';
    }
    return line;
}

void Logger::Write(const char* text, int popupLimit) {
    std::string line = BuildLogLine(text, tag);
    SendHostEvent(HostEvent::LogLine, HostArg(line.c_str()));
    AppendToFile(line);
    // With a limit of 1 the first call shows its text and raises the count to 1; later calls with
    // that limit only log. Lines logged with limit 0 do not use up the count.
    if (popupLimit > 0 && popupCount < popupLimit) {
        SendHostEvent(HostEvent::ErrorMessage, HostArg(text ? text : ""), 0);
        ++popupCount;
    }
}

void Logger::LogMessage(const char* key, int popupLimit) {
    Write(CoreStrings().GetString(key), popupLimit);
}

void Logger::LogMessageFormat(const char* key, const FormatArg& arg, int popupLimit) {
    Write(FormatOneArg(CoreStrings().GetString(key), arg).c_str(), popupLimit);
}

void Logger::LogFormat(const char* format, const FormatArg& arg) {
    Write(FormatOneArg(format, arg).c_str(), 0);
}

void LogLine(Logger& logger, const char* text, int popupLimit) { logger.Write(text, popupLimit); }

int OpenLogFile(const char* path) {
    if (!path || !*path) return -1;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        Logger().Log(std::string("log: cannot open ") + path + ": " + std::strerror(error));
        return -1;
    }
    // The lock is taken only after the failure branch, whose log call locks the same mutex. The
    // old file is closed only once the new one is open, so a failed open keeps logging to the old
    // one.
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (g_fileFd >= 0) ::close(g_fileFd);
    g_fileFd = fd;
    return 0;
}

void CloseLogFile() {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    if (g_fileFd >= 0) ::close(g_fileFd);
    g_fileFd = -1;
}

bool IsLogFileOpen() {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    return g_fileFd >= 0;
}

void RouteDiagnosticsToLog() {
    SetDiagnosticSink([](const char* line) {
        Logger logger;
        logger.Write(line);
    });
}
