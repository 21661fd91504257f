// Queue changes by URL and by posted XML, and the folder additions.
#include "tests/server/web_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Drives the queue through its two web entrances and through the folder scan, then reads back what
// happened. Requests go out with Get or Post, the answer comes back as a RawReply, and the
// fixture's queue, slot table and recorded host events show the effect. State pulls the answer
// word out of the small XML reply that /queue sends, while /kz/task answers with the bare word.
// Steps within a test build on each other, because the queue keeps what earlier requests left in
// it.
std::string State(const RawReply& reply) {
    size_t at = reply.body.find("<state>");
    // The 7 is the length of "<state>". For "<state>OK</state>" the closing tag is found at 9, so
    // 9 - 0 - 7 takes two characters. A reply without the tag gives an empty text, which matches
    // neither OK nor Error.
    return at == std::string::npos ? "" : reply.body.substr(at + 7, reply.body.find("</state>") - at - 7);
}

TEST_F(WebTest, QueueActionsAnswerTheirState) {
    // The plus is sent as %2B because a bare one in a query would stand for a space; the queued
    // name below must hold a real plus.
    RawReply added = Get("/queue?action=addfile&file=/media/a%2Bb.mp4&xsl=q.xsl");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"q.xsl\"?>\n"
              "<response><state>OK</state></response>",
              added.body);
    EXPECT_EQ("text/xml", added.Header("Content-Type"));
    EXPECT_EQ(1, Queued());
    EXPECT_EQ("/media/a+b.mp4", QueuedSource(0));
    // The rows run in order against one queue: b.mp4 has to be added through /kz/queue before the
    // last row can remove it. An action nobody knows still answers OK, while a missing action, an
    // overlong file name and a file that is not queued answer Error.
    const std::pair<std::string, std::string> cases[] = {
        {"/queue?action=nothing", "OK"},
        {"/queue", "Error"},
        {"/queue?file=/media/x.mp4", "Error"},
        {"/kz/queue?action=addfile&file=/media/b.mp4", "OK"},
        {"/queue?action=addfile&file=" + std::string(300, 'x'), "Error"},
        {"/queue?action=remove&file=/media/missing.mp4", "Error"},
        {"/queue?action=remove&file=/media/b.mp4", "OK"},
    };
    for (const auto& [request, state] : cases) EXPECT_EQ(state, State(Get(request))) << request;
    // One task from the first request, plus b.mp4, minus b.mp4 again; the refused rows must not
    // have left anything behind.
    EXPECT_EQ(1, Queued());
    // A removed task gives its slot back.
    EXPECT_EQ(kTaskSlots - 1, FreeTaskSlots());
    EXPECT_EQ("OK", State(Get("/queue?action=clear")));
    EXPECT_EQ(0, Queued());
    EXPECT_EQ(kTaskSlots, FreeTaskSlots());
    // A stylesheet name cannot add markup.
    RawReply styled = Get("/queue?xsl=%22%3F%3E%3Cx%3E");
    // The parameter decodes to a quote, "?>" and "<x>", which would end the stylesheet instruction
    // and open an element if it were copied unchanged.
    EXPECT_EQ(std::string::npos, styled.body.find("<x>"));
    // Passes when either trace of the change was recorded, the host event or a call to the shell;
    // it fails only when both lists are empty.
    EXPECT_FALSE(host.Events(HostEvent::QueueChanged).empty() && ShellRecord::Current().guiCalls.empty());
}

TEST_F(WebTest, RemoteIpBecomesTheClientsAddress) {
    const uint32_t lan = (192u << 24) | (168u << 16) | (1u << 8) | 5u;
    DirectRequest request("?action=addfile&file=http://$(RemoteIP):8080/v.mp4", lan);
    request.Run(HandleQueue);
    EXPECT_EQ(1, Queued());
    EXPECT_EQ("http://192.168.1.5:8080/v.mp4", QueuedSource(0));
    Get("/queue?action=addfile&file=$(RemoteIP)/w.mp4");
    EXPECT_EQ("127.0.0.1/w.mp4", QueuedSource(1));
}

TEST_F(WebTest, FullTableAnswersErrorWithoutADialog) {
    // Takes every slot first; the assertion stops the test if one cannot be had, since the
    // refusals below would then prove nothing.
    for (int i = 0; i < kTaskSlots; ++i) ASSERT_NE(nullptr, QueueFileFromServer(("/media/" + std::to_string(i)).c_str()));
    EXPECT_EQ("Error", State(Get("/queue?action=addfile&file=/media/more.mp4")));
    EXPECT_EQ("Error", Post("/kz/task", "<r><add><path>/media/more.mp4</path></add></r>").body);
    EXPECT_EQ(kTaskSlots, Queued());
    // A refusal must reach the client as the answer alone, without an error message raised on the
    // host.
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
}

TEST_F(WebTest, RunningTaskStaysWhenRemoved) {
    Task* running = QueueFileFromServer("/media/run.mp4");
    ASSERT_NE(nullptr, running);
    // The hold is what makes the three removals below leave the task alone; ReleaseTask at the end
    // gives it back.
    HoldTask(running);  // as a queue worker holds the task it runs
    EXPECT_EQ("Error", State(Get("/queue?action=remove&file=/media/run.mp4")));
    // Unlike the URL form, the posted document answers OK although its task stayed, so the count
    // below is the real check.
    EXPECT_EQ("OK", Post("/kz/task", "<r><remove><index>0</index></remove></r>").body);
    Get("/queue?action=clear");
    EXPECT_EQ(1, Queued());
    ReleaseTask(running);
}

TEST_F(WebTest, PostedTaskDocumentsAddAndRemove) {
    // Element names match in any case, and an element that is neither add nor remove is passed
    // over without spoiling the answer.
    EXPECT_EQ("OK", Post("/kz/task", "<r><ADD><path>/media/a+1.mp4</path></ADD><add><path>/media/b%41.mp4</path></add>"
                                     "<add><path>/media/c.mp4</path></add><other/></r>")
                        .body);
    ASSERT_EQ(3, Queued());
    // Raw XML is read as it was sent.
    EXPECT_EQ("/media/a+1.mp4", QueuedSource(0));
    // A decoded %41 would have turned the name into bA.mp4.
    EXPECT_EQ("/media/b%41.mp4", QueuedSource(1));
    // One remove element takes out two tasks, a+1.mp4 by index and c.mp4 by path, and ignores the
    // unknown child; b%41.mp4 is left.
    EXPECT_EQ("OK", Post("/kz/task", "<r><remove><index>0</index><path>/media/c.mp4</path><x/></remove></r>").body);
    ASSERT_EQ(1, Queued());
    EXPECT_EQ("/media/b%41.mp4", QueuedSource(0));
    EXPECT_EQ(kTaskSlots - 1, FreeTaskSlots());
    // A form's payload is decoded.
    EXPECT_EQ("OK", Post("/kz/task", "payload=%3Cr%3E%3Cadd%3E%3Cpath%3E%2Fmedia%2Fd+e.mp4%3C%2Fpath%3E%3C%2Fadd%3E%3C%2Fr%3E").body);
    // In a form the plus stands for a space, the opposite of the raw document above.
    EXPECT_EQ("/media/d e.mp4", QueuedSource(1));
    // A remove element that names nothing empties the whole queue.
    EXPECT_EQ("OK", Post("/kz/task", "<r><remove/></r>").body);
    EXPECT_EQ(0, Queued());
    // Without a body, or with one that is no XML, the row passes the request on.
    EXPECT_EQ(404, Get("/kz/task").status);
    EXPECT_EQ(404, Post("/kz/task", "not xml").status);
    EXPECT_EQ(404, Post("/kz/task", "<r><unclosed>").status);
}

TEST_F(WebTest, FolderAdditionsFilterAndFollowNoFolderLinks) {
    std::string media = dir.file("media");
    std::filesystem::create_directories(media + "/sub/deeper");
    // Two names directly in the folder have a media extension, one of them in capitals, and two
    // more lie below it; the text file and the name without an extension must be skipped.
    for (const char* name : {"a.mp4", "b.MKV", "c.txt", "noext", "sub/d.mp4", "sub/deeper/e.mkv"})
        ASSERT_TRUE(WriteFile(media + "/" + name, "x"));
    // A link back up: followed, it would never end.
    ASSERT_EQ(0, symlink(media.c_str(), (media + "/sub/loop").c_str()));
    // The trailing slash must not show up doubled in the queued paths checked below.
    EXPECT_EQ("OK", State(Get("/queue?action=addfolder&file=" + media + "/")));
    EXPECT_EQ(2, Queued());
    EXPECT_EQ(media + "/a.mp4", QueuedSource(0));
    EXPECT_EQ(media + "/b.MKV", QueuedSource(1));
    Get("/queue?action=clear");
    // The walk into subfolders finds all four media files, the deepest one last.
    EXPECT_EQ("OK", State(Get("/queue?action=addfolders&file=" + media)));
    ASSERT_EQ(4, Queued());
    EXPECT_EQ(media + "/sub/deeper/e.mkv", QueuedSource(3));
    EXPECT_EQ("Error", State(Get("/queue?action=addfolders&file=" + dir.file("none"))));
    // A table that fills up ends the walk.
    Get("/queue?action=clear");
    // Leaves a single free slot, so the walk below can add one of the four files and must return
    // 1, the number it added.
    for (int i = 0; i < kTaskSlots - 1; ++i) QueueFileFromServer(("/m/" + std::to_string(i)).c_str());
    EXPECT_EQ(1, AddFolderToQueue(media, true));
    EXPECT_EQ(kTaskSlots, Queued());
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
}

}  // namespace
