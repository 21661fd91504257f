// .7z entries served from memory; the archive is made here with libarchive.
#include "server/archive_reader.h"
#include "tests/server/server_fixture.h"
#include "tests/server/seven_zip_writer.h"

#include <filesystem>
#include <string>

namespace {

// Both tests build their archive from this list. It mixes the awkward kinds of entry: a bare
// folder, a name that climbs with "..", and a file with no bytes. The folder counts as an entry,
// so the total is 5, and index.htm holds 4 + 5 + 5 = 14 bytes; the reader test expects both
// numbers.
const SevenZipEntries kStartEntries = {
    {"img/", ""},
    {"index.htm", "<h1>start</h1>"},
    {"img/logo.png", std::string(5000, 'p')},
    {"../evil.txt", "EVIL"},
    {"empty.txt", ""},
};

class ArchiveServingTest : public ServerTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root());
        Write7z(file("start.7z"), kStartEntries);
        Write7z(dir.file("outside.7z"), {{"index.htm", "OUTSIDE"}});
        // The link's own name lies under the root while its target does not, so a 200 for
        // /linked.7z would mean that only the name had been checked.
        std::filesystem::create_symlink(dir.file("outside.7z"), file("linked.7z"));
        Open();
    }
};

TEST_F(ArchiveServingTest, EntriesAreServed) {
    struct Case {
        const char* path;
        int status;
        const char* type;
        std::string body;
    } cases[] = {
        {"/start.7z/index.htm", 200, "text/html", "<h1>start</h1>"},
        {"/start.7z/img/logo.png", 200, "image/png", std::string(5000, 'p')},
        {"/start.7z/img//logo.png", 200, "image/png", std::string(5000, 'p')},
        {"/start.7z/missing.htm", 404, "text/html", ""},
        {"/start.7z/img", 404, "text/html", ""},
        {"/start.7z/empty.txt", 404, "text/html", ""},
        {"/start.7z/../evil.txt", 404, "text/html", ""},
        {"/start.7z/%2e%2e/evil.txt", 404, "text/html", ""},
        {"/linked.7z/index.htm", 404, "text/html", ""},
        {"/nothere.7z/index.htm", 404, "text/html", ""},
    };
    // The body is compared only for a 200, so the empty strings in the 404 rows say nothing about
    // the error page.
    for (const Case& c : cases) {
        RawReply reply = Get(c.path);
        EXPECT_EQ(c.status, reply.status) << c.path;
        EXPECT_EQ(c.type, reply.Header("Content-Type")) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(c.body, reply.body) << c.path;
        }
        // Searched on every reply, whatever its status, so an entry that leaked into an error page
        // would fail as well.
        EXPECT_EQ(std::string::npos, reply.body.find("EVIL")) << c.path;
        EXPECT_EQ(std::string::npos, reply.body.find("OUTSIDE")) << c.path;
    }
    // An open range runs to the last byte: 4990 to 4999 of 5000, which is 10 bytes.
    RawReply ranged = Get("/start.7z/img/logo.png", "Range: bytes=4990-\r\n");
    EXPECT_EQ(206, ranged.status);
    EXPECT_EQ("bytes 4990-4999/5000", ranged.Header("Content-Range"));
    EXPECT_EQ(std::string(10, 'p'), ranged.body);
}

TEST(ArchiveReader, EntriesCountAndReuse) {
    TempDir dir;
    std::string first = dir.file("a.7z"), second = dir.file("b.7z");
    Write7z(first, kStartEntries);
    Write7z(second, {{"only.txt", "B"}});
    ArchiveReader* reader = NewArchiveReader();
    const char* data = nullptr;
    // A null entry name asks for the number of entries instead of an entry's content.
    EXPECT_EQ(5, ReadArchiveEntry(reader, first.c_str(), nullptr, &data));
    EXPECT_EQ(14, ReadArchiveEntry(reader, first.c_str(), "index.htm", &data));
    // The returned size bounds the string, so the test does not depend on a terminator after the
    // data.
    EXPECT_EQ("<h1>start</h1>", std::string(data, 14));
    EXPECT_EQ(-1, ReadArchiveEntry(reader, first.c_str(), "img", &data));  // a folder
    // The same reader now gets another path. The size 1 and the byte B show that it answers from
    // the second archive and not from the one it read before.
    EXPECT_EQ(1, ReadArchiveEntry(reader, second.c_str(), "only.txt", &data));
    EXPECT_EQ('B', data[0]);
    EXPECT_EQ(-1, ReadArchiveEntry(reader, nullptr, nullptr, &data));
    // The text starts with the letters 7z, so a look at the first two characters would not be
    // enough to turn it away.
    WriteFile(dir.file("broken.7z"), "7z but not really");
    EXPECT_EQ(-1, ReadArchiveEntry(reader, dir.file("broken.7z").c_str(), "x", &data));
    EXPECT_EQ(-1, ReadArchiveEntry(reader, dir.file("absent.7z").c_str(), "x", &data));
    FreeArchiveReader(reader);
}

}  // namespace
