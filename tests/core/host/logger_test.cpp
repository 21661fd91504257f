/*
 * Checks the path of a log line from a Logger to the host callback and, while one is open, to the
 * log file. A recording callback stands in for the host and keeps log lines and popups apart. The
 * callback, the log file and the string table are global, so the tests set them up and take them
 * down around each use. Further tests cover threads that write at once and messages looked up in
 * the string table.
 */
#include "core/host/logger.h"

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/files/file_moves.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Records what reaches the host.
struct Recorded {
    // Guards both lists while the callback adds to them.
    std::mutex mutex;
    std::vector<std::string> logLines;
    std::vector<std::string> errors;
};
// The callback has no parameter for a context, so it finds its record through this pointer.
Recorded* g_recorded = nullptr;

int32_t Record(int32_t event, intptr_t first, intptr_t) {
    std::lock_guard<std::mutex> lock(g_recorded->mutex);
    // The text is stored as a string of its own, so it can still be compared after the call has
    // ended.
    if (event == int32_t(HostEvent::LogLine)) g_recorded->logLines.push_back(HostText(first));
    if (event == int32_t(HostEvent::ErrorMessage)) g_recorded->errors.push_back(HostText(first));
    return 0;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the callback is installed, because Record reads through the pointer without a
        // check; TearDown goes the opposite way for the same reason.
        g_recorded = &recorded;
        SetHostCallback(Record);
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        CloseLogFile();
        g_recorded = nullptr;
    }
    Recorded recorded;
};

// Matches "[MM-DD HH:MM:SS] ", which is 17 characters long; hence the substr(17) that the tests
// use to reach the text.
const std::regex kStamp(R"(^\[(0[1-9]|1[0-2])-[0-3]\d [0-2]\d:[0-5]\d:[0-5]\d\] )");

TEST_F(LoggerTest, LineFormatAndTag) {
    // An empty tag leaves out the brackets as well. The last tag has 40 characters, of which 31
    // are kept.
    struct Case {
        const char* tag;
        const char* text;
        const char* suffix;
    } cases[] = {{"prefs", "Loading preset file /p/x.xml", "Loading preset file /p/x.xml [prefs]"},
                 {"", "no tag", "no tag"},
                 {"0123456789012345678901234567890123456789", "long", "long [0123456789012345678901234567890]"}};
    for (const Case& c : cases) {
        Logger logger(c.tag);
        logger.Write(c.text);
    }
    ASSERT_EQ(3u, recorded.logLines.size());
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = recorded.logLines[i];
        EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
        EXPECT_EQ(cases[i].suffix, line.substr(17)) << line;
    }
}

TEST_F(LoggerTest, PopupLimitShowsOnlyTheFirstMessages) {
    Logger logger("x264");
    // The second argument is the number of popups this logger may have shown. With 1, the first
    // message passes at a count of 0 and the second is held back at 1; 0 asks for no popup. All
    // three are logged regardless.
    logger.Write("first", 1);
    logger.Write("second", 1);
    logger.Write("third", 0);
    EXPECT_EQ(std::vector<std::string>{"first"}, recorded.errors) << "popups carry the bare text";
    EXPECT_EQ(3u, recorded.logLines.size());
    EXPECT_EQ(1, logger.popupCount);
}

TEST_F(LoggerTest, FileGetsCrlfLinesAndStopsWhenClosed) {
    TempDir dir;
    std::string path = dir.file("velquarion.log");
    Logger logger("HTTPd");
    logger.Write("before open");
    ASSERT_EQ(0, OpenLogFile(path.c_str()));
    logger.Write("one");
    logger.LogFormat("port %d", 8080LL);
    CloseLogFile();
    logger.Write("after close");
    std::string text = ReadFile(path);
    std::istringstream lines(text);
    std::string l1, l2, rest;
    std::getline(lines, l1);
    std::getline(lines, l2);
    EXPECT_TRUE(std::regex_search(l1, kStamp));
    // getline takes the line feed and leaves the carriage return, so the "\r" here proves the CRLF
    // ending.
    EXPECT_EQ("one [HTTPd]\r", l1.substr(17));
    EXPECT_EQ("port 8080 [HTTPd]\r", l2.substr(17));
    // Neither "before open" nor "after close" may be in the file, so it ends after two lines.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(4u, recorded.logLines.size()) << "the host sees every line, file or not";
    EXPECT_NE(0, OpenLogFile((dir.file("no/such") + "/x.log").c_str()));
}

// The core's own failure reports reach the host's log view, with no route
// set up for the common library's diagnostics.
TEST_F(LoggerTest, CoreFailureReportsReachTheHostLog) {
    TempDir dir;
    const std::string missingFolder = dir.file("no/such") + "/x.log";
    EXPECT_NE(0, OpenLogFile(missingFolder.c_str()));
    EXPECT_EQ(-1, RemoveRegularFile(dir.path(), 0));
    // Each of the two failed calls must have logged one line; stopping here keeps the indexing
    // below in range.
    ASSERT_EQ(2u, recorded.logLines.size());
    EXPECT_NE(std::string::npos, recorded.logLines[0].find("log: cannot open " + missingFolder + ": "))
        << recorded.logLines[0];
    const std::string notRegular = "file: " + dir.path() + " is not a regular file and is left alone";
    EXPECT_NE(std::string::npos, recorded.logLines[1].find(notRegular)) << recorded.logLines[1];
}

TEST_F(LoggerTest, ThreadsNeverMixLines) {
    TempDir dir;
    std::string path = dir.file("mt.log");
    ASSERT_EQ(0, OpenLogFile(path.c_str()));
    // Leaves the file as the only destination, so no thread waits for the recorder's lock.
    SetHostCallback(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            // Every thread has its own logger, which leaves the log file as what they share.
            Logger logger(("t" + std::to_string(t)).c_str());
            std::string text(200, char('a' + t));
            for (int i = 0; i < 500; ++i) logger.Write(text.c_str());
        });
    for (auto& th : threads) th.join();
    CloseLogFile();
    std::istringstream lines(ReadFile(path));
    std::string line;
    int count = 0;
    // The back reference asks for 199 repeats of the first letter, so a line with text from two
    // threads cannot match.
    const std::regex whole(R"(^\[\d\d-\d\d \d\d:\d\d:\d\d\] ([a-h])\1{199} \[t[0-7]\]\r$)");
    while (std::getline(lines, line)) {
        ++count;
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
    // 8 threads with 500 lines each make 4000, so a lost line shows as well as a mixed one.
    EXPECT_EQ(4000, count);
}

TEST_F(LoggerTest, MessagesComeFromTheCoreStringTable) {
    TempDir dir;
    WriteFile(dir.file("lang.xml"),
              "<lang><language name=\"English\"/><section name=\"kzcore\">"
              "<string key=\"httpd_starting\"><text>Starting on port %d</text></string>"
              "<string key=\"bad\"><text>%s then %n and %d</text></string>"
              "</section></lang>");
    ASSERT_EQ(0, CoreStrings().Load(dir.file("lang.xml").c_str(), "kzcore", 0));
    Logger logger;
    // Without arguments the text is written as stored, so "%d" stays in the line.
    logger.LogMessage("httpd_starting");
    logger.LogMessageFormat("httpd_starting", 8090LL);
    // The number does not fit "%s", which is printed as it stands along with "%n"; the 5 is kept
    // for the "%d" that follows.
    logger.LogMessageFormat("bad", 5LL);  // a translation whose format does not fit the argument
    CoreStrings().Destroy();
    ASSERT_EQ(3u, recorded.logLines.size());
    EXPECT_EQ("Starting on port %d", recorded.logLines[0].substr(17));
    EXPECT_EQ("Starting on port 8090", recorded.logLines[1].substr(17));
    EXPECT_EQ("%s then %n and 5", recorded.logLines[2].substr(17));
}

}  // namespace
