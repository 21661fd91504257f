// The extension list of a folder the test fills: folders and archives, what
// is skipped, the XML page at both its addresses, and the files served only
// from inside the folder and its archives.
#include "tests/server/web_fixture.h"
#include "tests/server/seven_zip_writer.h"

#include "core/host/engine_host.h"
#include "kzcommon/cxml.h"
#include "server/extension_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// The window argument is ready-made XML, put in after the category as it stands; left empty, the
// description has no window element at all.
std::string Description(const std::string& name, const std::string& category, const std::string& window = "") {
    return "<extension><name>" + name + "</name><category>" + category + "</category>" + window + "</extension>";
}

class ExtensionListTest : public WebTest {
protected:
    // The base class goes first, and the extension folder is then made inside the test's own
    // directory, next to the files that the second test places outside it.
    void SetUp() override {
        WebTest::SetUp();
        folder = dir.file("extensions");
        std::filesystem::create_directories(folder);
    }
    // The list hangs on the process-wide host, so it has to be freed here or the next test would
    // start with these entries.
    void TearDown() override {
        FreeExtensionList(&GetEngineHost().extensions);
        WebTest::TearDown();
    }
    // An empty description or page means that the file is not written, which is how a folder
    // without extension.xml is made.
    void Folder(const std::string& id, const std::string& description, const std::string& page = "") {
        std::filesystem::create_directories(folder + "/" + id);
        if (!description.empty()) WriteFile(folder + "/" + id + "/extension.xml", description);
        if (!page.empty()) WriteFile(folder + "/" + id + "/index.htm", page);
    }
    int Load() { return LoadExtensionList(folder.c_str(), &GetEngineHost().extensions); }

    std::string folder;
};

// Eleven items are laid out and four count: clock, player, plain and tool.7z. The others drop out
// for a leading underscore or dot, XML that is cut short, a missing description, an archive that
// cannot be read, or being an ordinary file.
TEST_F(ExtensionListTest, FoldersAndArchivesWithADescriptionAreListed) {
    Folder("clock", Description("Clock", "video", "<window width=\"320\" height=\"200\" resizable=\"Yes\"/>"),
           "<p>tick</p>");
    Folder("player", Description("Player", "video", "<window width=\"640\" resizable=\"no\"/>"));
    // With neither name nor category given, the entry takes its id as its name and "other" as its
    // category, as checked below.
    Folder("plain", "<extension/>");
    Folder("_include", Description("Hidden", "other"));
    Folder(".git", Description("Hidden", "other"));
    Folder("broken", "<extension><name>cut");
    Folder("bare", "");
    Write7z(folder + "/tool.7z", {{"extension.xml", Description("Tool", "audio", "<window resizable=\"1\"/>") +
                                                        ""},
                                  {"index.htm", "<p>from the archive</p>"}});
    Write7z(folder + "/notool.7z", {{"index.htm", "<p>no description</p>"}});
    WriteFile(folder + "/junk.7z", "not an archive");
    WriteFile(folder + "/readme.txt", "a file");
    ASSERT_EQ(4, Load());

    // The walk expects the order of the ids, not that of creation: plain was made after player but
    // comes before it.
    const ExtensionEntry* e = GetEngineHost().extensions;
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("clock", e->id);
    EXPECT_EQ(320, e->width);
    // "Yes" here and "1" in the archive both set the flag, while player's "no" leaves its flags at
    // 0.
    EXPECT_EQ(ExtensionResizable, e->flags);
    e = e->next;
    EXPECT_EQ("plain", e->id);
    EXPECT_EQ("plain", e->name);
    EXPECT_EQ("other", e->category);
    e = e->next;
    EXPECT_EQ("player", e->id);
    EXPECT_EQ(0, e->flags);
    e = e->next;
    // An archive keeps its suffix in its id, and that id is also the path segment under which its
    // files are requested.
    EXPECT_EQ("tool.7z", e->id);
    EXPECT_EQ(ExtensionResizable | ExtensionZipped, e->flags);
    EXPECT_EQ(nullptr, e->next);

    // The %22 decodes to a quotation mark, which would end the href attribute early if it were
    // written as it is. The page must carry it as &quot; and still parse.
    for (const char* address : {"/extensions.xml?xsl=x%22.xsl", "/extensions/extensions.xml?xsl=x%22.xsl"}) {
        RawReply list = Get(address);
        ASSERT_EQ(200, list.status) << address;
        EXPECT_EQ("text/xml", list.Header("Content-Type"));
        EXPECT_NE(std::string::npos, list.body.find("href=\"x&quot;.xsl\"")) << list.body;
        CXML xml;
        ASSERT_EQ(0, xml.Read(list.body.c_str())) << list.body;
        // Entries are grouped under one element for each category, so clock and player are
        // siblings here and tool is looked up under audio.
        XmlNode video = xml.goRoot().find_child_by_attribute("category", "id", "video");
        ASSERT_TRUE(video);
        EXPECT_STREQ("clock", video.first_child().attribute("id").value());
        EXPECT_STREQ("true", video.first_child().attribute("resizable").value());
        EXPECT_STREQ("player", video.first_child().next_sibling().attribute("id").value());
        // Player's description gives a width but no height, and the attribute is then left out
        // rather than written as 0.
        EXPECT_FALSE(video.first_child().next_sibling().attribute("height"));
        EXPECT_FALSE(video.next_sibling("category").find_child_by_attribute("id", "clock"));
        XmlNode tool = xml.goRoot().find_child_by_attribute("category", "id", "audio").child("extension");
        EXPECT_STREQ("true", tool.attribute("zipped").value());
    }
}

TEST_F(ExtensionListTest, FilesComeOnlyFromInsideTheFolderAndItsArchives) {
    Folder("clock", Description("Clock", "video"), "<p>tick</p>");
    Write7z(folder + "/tool.7z", {{"extension.xml", Description("Tool", "audio")}, {"app/main.js", "run();"}});
    WriteFile(dir.file("secret.txt"), "outside");
    WriteFile(dir.file("outside.7z"), "");
    ASSERT_EQ(0, symlink(dir.file("secret.txt").c_str(), (folder + "/clock/link.txt").c_str()));
    // This link makes the whole test directory appear as a folder of the extension folder. It has
    // no extension.xml at its top, so the count stays at 2, but every path through it ends
    // outside.
    ASSERT_EQ(0, symlink(dir.path().c_str(), (folder + "/up").c_str()));
    ASSERT_EQ(2, Load());

    RawReply page = Get("/extensions/clock/index.htm");
    EXPECT_EQ(200, page.status);
    EXPECT_EQ("<p>tick</p>", page.body);
    EXPECT_EQ("text/html", page.Header("Content-Type"));
    RawReply entry = Get("/extensions/tool.7z/app/main.js");
    EXPECT_EQ(200, entry.status);
    EXPECT_EQ("run();", entry.body);
    // Besides the ways out, the list covers addresses that merely look right: a folder address is
    // refused although clock has an index.htm, and /extensionsfoo shares only the prefix.
    for (const char* refused : {"/extensions/clock/link.txt", "/extensions/up/secret.txt", "/extensions/../secret.txt",
                                "/extensions/%2e%2e/secret.txt", "/extensions/clock/", "/extensions/tool.7z/missing",
                                "/extensions/up/outside.7z/x", "/extensionsfoo", "/extensions/missing.htm"})
        EXPECT_EQ(404, Get(refused).status) << refused;
}

TEST_F(ExtensionListTest, AMissingFolderKeepsTheList) {
    Folder("clock", Description("Clock", "video"));
    ASSERT_EQ(1, Load());
    // The result 0 counts what was found in this call, not what the list holds: clock from the
    // load before must survive.
    EXPECT_EQ(0, LoadExtensionList(dir.file("none").c_str(), &GetEngineHost().extensions));
    ASSERT_NE(nullptr, GetEngineHost().extensions);
    // Freeing also sets the host's pointer to null. TearDown then frees once more, so a null list
    // has to be accepted there.
    FreeExtensionList(&GetEngineHost().extensions);
    EXPECT_EQ(nullptr, GetEngineHost().extensions);
    // With no entries the page is still a 200 and a well-formed document, not a 404 or an empty
    // body.
    RawReply empty = Get("/extensions.xml");
    EXPECT_EQ(200, empty.status);
    CXML xml;
    EXPECT_EQ(0, xml.Read(empty.body.c_str())) << empty.body;
}

}  // namespace
