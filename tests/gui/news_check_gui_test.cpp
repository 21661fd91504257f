// The news and update check against three loopback servers standing in for
// the maker's mirrors, and the news strip of the main window it fills.
#include "core/engine/machine_id.h"
#include "core/prefs/pref_access.h"
#include "gui/data_path.h"
#include "gui/dlg_main.h"
#include "gui/news_check.h"
#include "gui/rss_feed.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/web_links.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using gui_test::PumpUntil;
using Clock = std::chrono::steady_clock;

// Runs CheckForUpdates against three local HTTP servers whose addresses stand in the mirror
// preferences, and checks which reply wins, what TheFeed then holds and whether an update is
// offered. A test sets its replies with Answer, starts the check, and reads the returned winner
// and the shared feed. The Last-Modified dates decide between usable replies. The second fixture
// adds a real main window, whose refresh picture fetches the feed and fills the news tree. Feed,
// site base and offer outlive a test, so ResetFeed runs before and after each one.
constexpr const char* kDec10 = "Last-Modified: Thu, 10 Dec 2009 10:00:00 GMT\r\n";
constexpr const char* kDec12 = "Last-Modified: Sat, 12 Dec 2009 10:00:00 GMT\r\n";

// extra lands inside <update> behind the build number, where the tests put their <site> and
// <splash> elements. Nothing is escaped, so news must hold no markup characters.
std::string FeedText(int build, const std::string& news, const std::string& extra = "") {
    return "<rss><channel name=\"News\"><item><title>" + news + "</title></item></channel>"
           "<update><build>" + std::to_string(build) + "</build>" + extra + "</update></rss>";
}

// The content type has to be an XML one, or the check does not accept the reply. dateHeader is a
// complete header line and brings its own line end.
CannedReply Feed(const std::string& body, const char* dateHeader) {
    CannedReply reply;
    reply.body = body;
    reply.contentType = "text/xml; charset=utf-8";
    reply.headers = dateHeader;
    return reply;
}

// Linux lists each thread of the process as a numbered entry in this folder, so the entries "."
// and ".." are left out. The result is 0 if the folder cannot be opened.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    // localtime_r fills this caller's own structure, whereas localtime would hand out a buffer
    // shared with other threads.
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

class NewsCheckGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ResetFeed();
        for (auto& mirror : mirrors_) mirror = std::make_unique<LoopbackHttpServer>();
        // The third base ends in the path /home, so its feed is asked for under that path;
        // FeedPath adds the same prefix when a reply is routed.
        bases_ = {mirrors_[0]->url(""), mirrors_[1]->url(""), mirrors_[2]->url("/home")};
        for (int n = 0; n < kMirrorCount; ++n)
            SetPrefString(("overall.generic.feedMirror" + std::to_string(n + 1)).c_str(), bases_[n].c_str());
        NewsRequest request;
        request.machineNumber = GetMachineId();
        // With an empty base this is only the path and query, which the three servers match on. It
        // must equal what the check itself asks for, hence the real machine number.
        feedPath_ = NewsFeedAddress("", request);
    }
    void TearDown() override {
        ResetFeed();
        ShellTest::TearDown();
    }
    // Besides the feed this resets the site base and the offer, which a check sets from its reply
    // and which are not part of the feed object.
    static void ResetFeed() {
        TheFeed().Clear();
        TheFeed().update = FeedUpdate();
        TheFeed().changed = false;
        SetSiteBase("");
        ClearUpdateAvailable();
    }
    // The path of the feed on mirror n.
    std::string FeedPath(int n) const { return (n == 2 ? "/home" : "") + feedPath_; }
    void Answer(int n, const CannedReply& reply) { mirrors_[n]->Route(FeedPath(n), reply); }
    // Gives "" for a feed without channels or without items, so a comparison with "" shows that
    // nothing was loaded.
    std::string NewsTitle() {
        const std::vector<FeedChannel> channels = TheFeed().CopyChannels();
        return channels.empty() || channels[0].items.empty() ? "" : channels[0].items[0].title;
    }

    std::unique_ptr<LoopbackHttpServer> mirrors_[kMirrorCount];
    std::vector<std::string> bases_;
    std::string feedPath_;
};

TEST_F(NewsCheckGuiTest, TheRequestNamesTheMachineAndTheEdition) {
    NewsRequest request;
    request.languageSuffix = "_zh";
    request.editionTag = "ipod";
    // Above the signed 32-bit range, so the expected address also shows that the number is written
    // unsigned; as a signed value it would read -294967296.
    request.machineNumber = 4000000000u;
    EXPECT_EQ("http://site/rss_zh.php?t=4000000000&e=ipod", NewsFeedAddress("http://site", request));
    // Without an edition the whole &e= part is left out, not just its value.
    request.editionTag.clear();
    EXPECT_EQ("http://site/rss_zh.php?t=4000000000", NewsFeedAddress("http://site", request));
}

TEST_F(NewsCheckGuiTest, TheNewestReplyIsLoadedStampedAndOffersTheUpdateTheUserHasNotIgnored) {
    // Build 5306 is not offered even with nothing ignored. Ignoring 5400 silences 5400 itself,
    // while 5401 is offered again.
    struct Case {
        int build;
        int ignored;
        bool offered;
    } cases[] = {{5400, 0, true}, {5306, 0, false}, {5400, 5400, false}, {5401, 5400, true}};
    for (const Case& c : cases) {
        ResetFeed();
        SetPrefInt("overall.generic.ignoredBuild", c.ignored);
        // The first mirror answers with the older date, so it must lose although it comes first in
        // the list.
        Answer(0, Feed(FeedText(5000, "older"), kDec10));
        Answer(1, Feed(FeedText(c.build, "newest", "<site>" + bases_[1] + "/pages</site>"), kDec12));
        Answer(2, {404, "gone", "", 0});
        // The hour may turn while the check runs, so the time is taken on both sides and the stamp
        // has to fit one of the two.
        const std::tm before = LocalNow();
        std::optional<MirrorRecord> winner = CheckForUpdates(0);
        const std::tm after = LocalNow();
        ASSERT_TRUE(winner) << c.build;
        EXPECT_EQ(bases_[1], winner->base);
        // The date is held as a decimal number: 2009 * 10000 + 12 * 100 + 12 = 20091212.
        EXPECT_EQ(20091212, winner->replyDate);
        // The winner comes back without its text; what it said is read from TheFeed.
        EXPECT_TRUE(winner->replyText.empty());
        EXPECT_EQ(c.offered, UpdateAvailable()) << c.build << " ignored " << c.ignored;
        EXPECT_EQ("newest", NewsTitle());
        EXPECT_EQ(bases_[1] + "/pages/", GetSiteBase()) << "the feed's site becomes the base of the maker's pages";
        // The check's hour is remembered in the feed, so the next one waits for the next hour.
        const int32_t stamp = TheFeed().CopyUpdate().timestamp;
        EXPECT_TRUE(stamp == UpdateStamp(before) || stamp == UpdateStamp(after)) << stamp;
        std::tm local = stamp == UpdateStamp(after) ? after : before;
        EXPECT_FALSE(UpdateCheckDue(local));
        // The remainder keeps the hour within 0 to 23: after 23 comes 0, with the date left as it
        // was.
        local.tm_hour = (local.tm_hour + 1) % 24;
        EXPECT_TRUE(UpdateCheckDue(local));
        EXPECT_TRUE(TheFeed().changed);
        EXPECT_NE(std::string::npos, TheFeed().CopyDocument().find("<timestamp>" + std::to_string(stamp)));
    }
    // rss.xml keeps the stamp for the next start.
    const std::string file = GetDataPath("rss.xml");
    ASSERT_EQ(0, SaveFeedFileIfChanged(TheFeed(), file));
    const int32_t stamp = TheFeed().CopyUpdate().timestamp;
    // The feed in memory is emptied first, so the stamp and title checked below can only come from
    // the file.
    ResetFeed();
    LoadFeedFile(TheFeed(), file, "");
    EXPECT_EQ(stamp, TheFeed().CopyUpdate().timestamp);
    EXPECT_EQ("newest", NewsTitle());
    EXPECT_FALSE(TheFeed().changed) << "a feed read from rss.xml is not written back";
}

TEST_F(NewsCheckGuiTest, OnEqualDatesTheEarlierMirrorWins) {
    Answer(0, Feed(FeedText(5000, "first"), kDec12));
    Answer(1, Feed(FeedText(5000, "second"), kDec12));
    Answer(2, Feed(FeedText(5000, "third"), kDec10));
    std::optional<MirrorRecord> winner = CheckForUpdates(0);
    ASSERT_TRUE(winner);
    EXPECT_EQ(bases_[0], winner->base);
    EXPECT_EQ("first", NewsTitle());
}

TEST_F(NewsCheckGuiTest, AttemptsRetryTheFirstMirrorAndRelativeRedirectsGoToTheHomeBase) {
    CannedReply dropOnce = Feed(FeedText(5000, "second try"), kDec10);
    // A server set up this way leaves its first request without a usable reply, so its feed
    // arrives only if it is asked again.
    dropOnce.dropFirst = 1;
    Answer(0, dropOnce);
    CannedReply dropped = Feed(FeedText(5000, "never"), kDec12);
    dropped.dropFirst = 1;
    // This reply has the later date and would win if the second mirror were asked twice; that the
    // first mirror wins shows that it was not.
    Answer(1, dropped);
    // The third mirror sends its client to the home base (the first mirror),
    // where a page redirects to itself forever: that ends, and so does the third's own.
    Answer(2, {302, "", "moved.php", 0});
    mirrors_[0]->Route("/moved.php", {302, "", "moved.php", 0});
    std::optional<MirrorRecord> winner = CheckForUpdates(0);
    ASSERT_TRUE(winner);
    EXPECT_EQ(bases_[0], winner->base);
    EXPECT_EQ("second try", NewsTitle());
    EXPECT_EQ(FeedPath(1), mirrors_[1]->seen()) << "one attempt on the second mirror";
    std::string seen = mirrors_[0]->seen();
    // Counts the requests for the feed's path: the dropped one and the retry that succeeded.
    // Starting one character behind each hit keeps the search from finding it again.
    EXPECT_EQ(2u, [&] {
        size_t count = 0;
        for (size_t at = seen.find(FeedPath(0)); at != std::string::npos; at = seen.find(FeedPath(0), at + 1)) ++count;
        return count;
    }()) << seen;
    // The list of seen paths is separated by spaces, so this text stands for five requests for the
    // page in a row.
    EXPECT_NE(std::string::npos, seen.find("/moved.php /moved.php /moved.php /moved.php /moved.php")) << seen;

    // Followed on the home base, a relative redirect costs the third mirror no attempt.
    ResetFeed();
    Answer(0, {404, "", "", 0});
    Answer(1, {404, "", "", 0});
    // The same path now delivers a feed instead of another redirect, so following it ends after
    // one step.
    mirrors_[0]->Route("/moved.php", Feed(FeedText(5000, "moved"), kDec12));
    winner = CheckForUpdates(0);
    ASSERT_TRUE(winner);
    // The winner is the mirror that was asked, although the text came from the first server.
    EXPECT_EQ(bases_[2], winner->base);
    EXPECT_EQ("moved", NewsTitle());
}

TEST_F(NewsCheckGuiTest, AMalformedOrWronglyTypedAnswerChangesNothingButTheOffer) {
    Answer(0, Feed(FeedText(5400, "kept"), kDec12));
    ASSERT_TRUE(CheckForUpdates(0));
    ASSERT_TRUE(UpdateAvailable());
    const std::string document = TheFeed().CopyDocument();
    // The first check set this flag; it is cleared so that the check of the malformed reply shows
    // whether that one sets it.
    TheFeed().changed = false;

    Answer(0, Feed("<rss><channel name=\"cut", kDec12));
    std::optional<MirrorRecord> winner = CheckForUpdates(0);
    ASSERT_TRUE(winner) << "a usable reply, whatever it holds";
    // The offer of the first check is withdrawn even though the feed with build 5400 is still
    // held.
    EXPECT_FALSE(UpdateAvailable());
    EXPECT_EQ("kept", NewsTitle());
    EXPECT_EQ(document, TheFeed().CopyDocument());
    EXPECT_FALSE(TheFeed().changed);

    CannedReply plain = Feed(FeedText(5400, "plain"), kDec12);
    plain.contentType = "text/plain";
    // Only mirror 0 is given replies in this test, so no other mirror can win in its place.
    Answer(0, plain);
    EXPECT_FALSE(CheckForUpdates(0)) << "only an XML reply is usable";
    EXPECT_EQ("kept", NewsTitle());
}

// The three mirrors fail in three ways: a title of 2u << 20 = 2,097,152 characters, a 404 reply
// and a port where nothing listens.
TEST_F(NewsCheckGuiTest, ServersDownMissingPagesAndHugeAnswersEndQuietlyWithNoThreadLeft) {
    // Huge: beyond what a feed may be, so it is not read to its end.
    Answer(0, Feed(FeedText(5400, std::string(2u << 20, 'x')), kDec12));
    Answer(1, {404, "not here", "", 0});
    mirrors_[2].reset();  // nothing listens there any more
    // Counted after the third server is gone, so that any thread it had does not enter the
    // comparison at the end.
    const int threads = ThreadCount();
    const auto start = Clock::now();
    EXPECT_FALSE(CheckForUpdates(0));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "every fetch ended, so no wait ran out";
    EXPECT_FALSE(UpdateAvailable());
    EXPECT_EQ("", NewsTitle());
    EXPECT_FALSE(TheFeed().changed);
    EXPECT_EQ(threads, ThreadCount());
}

TEST_F(NewsCheckGuiTest, ALateThirdMirrorIsWaitedForAndASecondCheckMeanwhileGetsNothing) {
    CannedReply slow = Feed(FeedText(5000, "slow"), kDec10);
    slow.delayMs = 20000;  // still trying when the check gives up on them
    Answer(0, slow);
    Answer(1, slow);
    CannedReply late = Feed(FeedText(5000, "late"), kDec10);
    late.delayMs = 4000;
    Answer(2, late);
    const int threads = ThreadCount();
    std::optional<MirrorRecord> winner;
    const auto start = Clock::now();
    // The check blocks until it is done, so it runs on a thread of its own while this one tries a
    // second check.
    std::thread first([&] { winner = CheckForUpdates(0); });
    // Gives the first check time to be under way; otherwise the second could become the one that
    // runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto second = Clock::now();
    EXPECT_FALSE(CheckForUpdates(0));
    EXPECT_LT(Clock::now() - second, std::chrono::milliseconds(200)) << "a second check returns at once";
    // winner is written by the other thread, so it must not be read before this join.
    first.join();
    const auto took = Clock::now() - start;
    ASSERT_TRUE(winner);
    EXPECT_EQ(bases_[2], winner->base);
    EXPECT_EQ("late", NewsTitle());
    // The late reply takes 4 s, so a shorter time would mean that it was not waited for. Staying
    // under 10 s shows that the two replies delayed by 20 s did not hold the check up.
    EXPECT_GT(took, std::chrono::seconds(4));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(threads, ThreadCount()) << "the fetches still waiting were stopped";
}

TEST_F(NewsCheckGuiTest, TheSplashPictureTheFeedNamesIsStoredAndAFailedFetchLeavesNone) {
    // The byte 0xFF never occurs in valid UTF-8, so the comparison with the stored file would fail
    // if the picture were converted as text on its way.
    const std::string picture = "\xFF\xD8\xFF\xE0 picture bytes \xFF\xD9";
    mirrors_[0]->Route("/splash.jpg", {200, picture, "", 0, "image/jpeg"});
    const std::string splash = "<splash link=\"https://site.invalid/\" url=\"" + mirrors_[0]->url("/splash.jpg") + "\"/>";
    Answer(0, Feed(FeedText(5000, "news", splash), kDec12));
    ASSERT_TRUE(CheckForUpdates(0));
    const std::string file = GetDataPath("splash.jpg");
    EXPECT_EQ(picture, ReadFile(file));
    EXPECT_EQ(mirrors_[0]->url("/splash.jpg"), TheFeed().CopyUpdate().splashUrl);

    const std::string missing = "<splash url=\"" + mirrors_[0]->url("/none.jpg") + "\"/>";
    Answer(0, Feed(FeedText(5000, "news", missing), kDec12));
    // A picture that cannot be fetched does not make the check fail, but the file stored by the
    // check before must be gone.
    ASSERT_TRUE(CheckForUpdates(0));
    EXPECT_FALSE(FileExist(file.c_str()));
}

// Answers the message box that opens meanwhile and keeps its caption and
// text: a timer, so that it fires inside the box's own loop whenever that starts.
class BoxAnswer {
public:
    // Create it before the call that opens the box, because that call returns only once the box is
    // closed. Ticks that find no modal message box do nothing and the timer goes on.
    explicit BoxAnswer(int answer) {
        timer_.Bind(wxEVT_TIMER, [this, answer](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                    // Caption and text are copied before EndModal, after which the box may be
                    // destroyed.
                    caption = box->GetTitle().utf8_string();
                    text = box->GetMessage().utf8_string();
                    box->EndModal(answer);
                }
        });
        timer_.Start(50);
    }
    std::string caption, text;

private:
    wxTimer timer_;
};

// Lists the root's direct children in order. A window that is not a tree, or a tree without a
// root, gives an empty list, so the result can be compared before the tree is filled.
std::vector<std::string> TreeLines(WindowHandle window) {
    std::vector<std::string> lines;
    auto* tree = dynamic_cast<wxTreeCtrl*>(window);
    if (!tree || !tree->GetRootItem().IsOk()) return lines;
    // GetFirstChild fills the cookie and GetNextChild carries on from it, so both calls have to
    // use the same one.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie))
        lines.emplace_back(tree->GetItemText(c).utf8_str());
    return lines;
}

class NewsStripGuiTest : public NewsCheckGuiTest {
protected:
    void SetUp() override {
        NewsCheckGuiTest::SetUp();
        SetPrefInt("overall.ui.mode", 1);
        main_ = std::make_unique<CDlgMain>();
        ASSERT_TRUE(main_->CreateMainWindow());
        SetMainWindow(main_.get());
        main_->hwnd->Show();
    }
    void TearDown() override {
        main_->Destroy();
        // The shared pointer is cleared before the object is freed, so events handled in the pump
        // below cannot reach a freed window through it.
        SetMainWindow(nullptr);
        main_.reset();
        gui_test::PumpFor(50);
        NewsCheckGuiTest::TearDown();
    }
    std::unique_ptr<CDlgMain> main_;
};

TEST_F(NewsStripGuiTest, TheRefreshPictureFillsTheNewsStripFromTheSite) {
    Answer(0, Feed(FeedText(5000, "From the site"), kDec12));
    main_->OnClicked(MainRefreshNews, 0, main_->GetItem(MainRefreshNews));
    // Polls with the event loop running, so the test also passes when the tree is filled only
    // after OnClicked has returned.
    ASSERT_TRUE(PumpUntil([&] { return TreeLines(main_->newsTree) == std::vector<std::string>{"From the site"}; }));
    auto* strip = dynamic_cast<CTabStrip*>(main_->GetItem(MainNewsTabs));
    ASSERT_EQ(1, strip->GetTabCount());
    EXPECT_EQ("News", strip->GetTabText(0));

    // With the site gone the feed stays and the user is told.
    for (auto& mirror : mirrors_) mirror.reset();
    // The box opens and closes within OnClicked, so its answer has to be arranged beforehand.
    BoxAnswer seen(wxID_OK);
    main_->OnClicked(MainRefreshNews, 0, main_->GetItem(MainRefreshNews));
    EXPECT_EQ("Information", seen.caption);
    EXPECT_EQ("Unable to update RSS feed at this moment.", seen.text);
    EXPECT_EQ(std::vector<std::string>{"From the site"}, TreeLines(main_->newsTree));
}

TEST_F(NewsStripGuiTest, WithoutAFeedTheRefreshSaysItIsBeingRetrieved) {
    for (auto& mirror : mirrors_) mirror.reset();
    BoxAnswer seen(wxID_OK);
    main_->OnClicked(MainRefreshNews, 0, main_->GetItem(MainRefreshNews));
    // SetUp left the feed empty, which is why this text differs from the one shown when an earlier
    // feed is still held.
    EXPECT_EQ("RSS is being retrieved.", seen.text);
}

// Handed to OfferUpdate as its pause; it returns at once whatever the argument, so the test does
// not wait.
bool NoPause(int) { return true; }

TEST_F(NewsStripGuiTest, ANewerBuildIsOfferedInAConfirmBox) {
    Answer(0, Feed(FeedText(5400, "news"), kDec12));
    ASSERT_TRUE(CheckForUpdates(0));
    ASSERT_TRUE(UpdateAvailable());
    SetPrefInt("overall.ui.noWelcome", 0);
    BoxAnswer seen(wxID_NO);
    std::atomic<bool> done{false};
    // OfferUpdate runs on a second thread while this one keeps pumping, because the box and the
    // timer that answers it need the GUI thread's event loop.
    std::thread startup([&] {
        OfferUpdate(NoPause);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    // Joined only after done was seen: a join without pumping could wait for a box that this
    // thread no longer serves.
    startup.join();
    EXPECT_EQ(GuiText("confirm"), seen.caption);
    EXPECT_EQ(GuiText("update_prompt"), seen.text);
    EXPECT_TRUE(UpdateAvailable()) << "declined: the update page was not opened";
}

}  // namespace
