#include "gui/news_check.h"

#include "core/engine/machine_id.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "gui/data_path.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/http_date.h"
#include "gui/message_box.h"
#include "gui/rss_feed.h"
#include "gui/startup_state.h"
#include "gui/web_links.h"
#include "gui/window_route.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/http_client.h"
#include "kzcommon/value_utils.h"

#include <wx/defs.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kMirrorKeys[kMirrorCount] = {"overall.generic.feedMirror1", "overall.generic.feedMirror2",
                                                   "overall.generic.feedMirror3"};
constexpr int32_t kMirrorAttempts[kMirrorCount] = {2, 1, 1};
constexpr auto kStartSpacing = std::chrono::milliseconds(200);
constexpr int kWaitForAllMs = 3000;
constexpr int kWaitForOneMs = 5000;
// Every transfer ends by itself well after the check has given up on it.
constexpr long kFetchTimeoutMs = 10000;
constexpr long kConnectTimeoutMs = 5000;
// Redirects followed within one attempt: a server that redirects forever ends here.
constexpr int kMaxRedirects = 5;
constexpr size_t kMaxFeedBytes = 1u << 20;
constexpr size_t kMaxSplashBytes = 4u << 20;
constexpr int kUnaskedUpdateDelayMs = 15000;

std::atomic<bool> g_checkRunning{false};
std::atomic<bool> g_updateAvailable{false};

std::string WithoutFinalSlash(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Where a redirect leads: an address with "://" as it is, else a path on the home base.
std::string RedirectTarget(const std::string& location, const std::string& homeBase) {
    if (location.find("://") != std::string::npos) return location;
    return homeBase + (location.starts_with('/') ? "" : "/") + location;
}

bool IsUsable(const HttpRequest& request) {
    return request.statusCode == 200 && request.contentType.find("xml") != std::string::npos;
}

bool IsRedirect(const HttpRequest& request) {
    return request.statusCode == 302 && !request.location.empty();
}

// The fetch threads of one check and what the checking thread waits on.
struct FetchRun {
    MirrorRecord mirrors[kMirrorCount];
    std::atomic<bool> ended[kMirrorCount] = {false, false, false};
    std::atomic<bool> cancel{false};
    const std::atomic<bool>* stop = nullptr;
    std::thread threads[kMirrorCount];

    bool Stopped() const { return stop && stop->load(); }

    int EndedCount() const {
        int count = 0;
        for (const auto& e : ended) count += e.load() ? 1 : 0;
        return count;
    }
    bool AnyUsable() const {
        for (int n = 0; n < kMirrorCount; ++n)
            if (ended[n] && mirrors[n].replyTime) return true;
        return false;
    }
};

NewsRequest RequestOfThisRun() {
    NewsRequest request;
    request.languageSuffix = TheStartup().languageSuffix;
    request.editionTag = TheStartup().editionTag;
    request.machineNumber = GetMachineId();
    request.proxy = GetPrefString("overall.generic.proxy");
    request.homeBase = WithoutFinalSlash(GetSiteBase());
    return request;
}

void StartFetches(FetchRun& run, const NewsRequest& request) {
    for (int n = 0; n < kMirrorCount; ++n) {
        if (n > 0) std::this_thread::sleep_for(kStartSpacing);
        run.mirrors[n].base = WithoutFinalSlash(GetPrefString(kMirrorKeys[n]));
        run.mirrors[n].attempts = kMirrorAttempts[n];
        run.threads[n] = std::thread([&run, n, request] {
            FetchNewsThread(run.mirrors[n], request, run.cancel);
            run.ended[n] = true;
        });
    }
}

// The waits: all three, then (without a usable reply yet) one usable reply or
// the end of every fetch. A fetch that fails early does not cut short the
// wait for a slower mirror that answers. The fetches still running are then
// stopped and their results ignored: the mirrors that ended in time, as bits.
unsigned WaitForFetches(FetchRun& run) {
    WaitPumping([&run] { return run.Stopped() || run.EndedCount() == kMirrorCount; }, kWaitForAllMs);
    if (!run.AnyUsable() && !run.Stopped())
        WaitPumping([&run] { return run.Stopped() || run.AnyUsable() || run.EndedCount() == kMirrorCount; },
                    kWaitForOneMs);
    unsigned inTime = 0;
    for (int n = 0; n < kMirrorCount; ++n)
        if (run.ended[n]) inTime |= 1u << n;
    run.cancel = true;
    for (std::thread& thread : run.threads) thread.join();
    return inTime;
}

// The usable reply with the newest date; the earlier mirror on a tie.
int WinnerOf(const FetchRun& run, unsigned inTime) {
    int winner = -1;
    for (int n = 0; n < kMirrorCount; ++n) {
        if (!(inTime & (1u << n)) || !run.mirrors[n].replyTime) continue;
        if (winner < 0 || run.mirrors[n].replyDate > run.mirrors[winner].replyDate) winner = n;
    }
    return winner;
}

// The document with the current stamp in the edition's update element; its build, or 0 without one.
int32_t StampUpdateElement(CXML& document, const std::string& edition) {
    XmlNode update = document.goRoot().find_child([&](XmlNode node) {
        return !std::strcmp(node.name(), "update") && edition == node.attribute("edition").value();
    });
    if (!update) return 0;
    const int32_t build = ParseLeadingInt(update.child("build").child_value());
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    while (XmlNode old = update.child("timestamp")) update.remove_child(old);
    update.append_child("timestamp").text().set(FormatInt(UpdateStamp(local)).c_str());
    return build;
}

void PostRefreshRss() {
    PostToGui([] {
        WithMainWindow([](CDlgMainBase& main) { SendWindowMessage(main.hwnd, MsgApp, 0, HostArg("refresh_rss")); });
    });
}

// Loads the winner's text into the program's feed; the build it offers, or 0.
int32_t LoadWinner(const std::string& text, int32_t flags) {
    CXML document;
    if (document.Read(text.c_str(), text.size(), "news feed") != 0) return 0;
    const std::string& edition = TheStartup().editionTag;
    const int32_t build = StampUpdateElement(document, edition);
    const char* stamped = nullptr;
    const size_t length = document.Dump(&stamped);
    if (!length) return 0;
    CRssFeed& feed = TheFeed();
    feed.changed = true;
    const bool content = feed.Parse(std::string(stamped, length), "news feed", edition.c_str());
    const std::string site = feed.CopyUpdate().site;
    if (!site.empty()) SetSiteBase(site);
    if (content && (flags & kCheckRefreshNews)) PostRefreshRss();
    return build;
}

// The old picture goes; the one the feed names replaces it when its fetch succeeds.
void RenewSplashPicture() {
    const std::string path = GetDataPath("splash.jpg");
    RemoveFile(path.c_str(), 0);
    const std::string url = TheFeed().CopyUpdate().splashUrl;
    if (url.empty()) return;
    HttpRequest request;
    httpInitReq(&request, nullptr);
    request.maxBytes = kMaxSplashBytes;
    request.timeoutMs = kFetchTimeoutMs;
    request.connectTimeoutMs = kConnectTimeoutMs;
    if (httpRequest(&request, url.c_str()) == 0 && request.statusCode == 200 && !request.body.empty())
        SaveTextFile(path.c_str(), request.body);
    httpClean(&request);
}

}  // namespace

std::string NewsFeedAddress(const std::string& base, const NewsRequest& request) {
    std::string address = base + "/rss" + request.languageSuffix + ".php?t=" +
                          FormatInt(static_cast<long long>(request.machineNumber));
    if (!request.editionTag.empty()) address += "&e=" + request.editionTag;
    return address;
}

void FetchNewsThread(MirrorRecord& mirror, const NewsRequest& request, const std::atomic<bool>& cancel) {
    mirror.replyTime = 0;
    mirror.replyDate = 0;
    mirror.replyText.clear();
    HttpRequest http;
    httpInitReq(&http, request.proxy.c_str());
    http.maxRedirects = 0;  // followed here, so that a relative Location goes to the home base
    http.maxBytes = kMaxFeedBytes;
    http.timeoutMs = kFetchTimeoutMs;
    http.connectTimeoutMs = kConnectTimeoutMs;
    http.cancel = &cancel;
    std::string address = NewsFeedAddress(mirror.base, request);
    for (int attempt = 0; attempt < mirror.attempts && !cancel; ++attempt) {
        if (httpRequest(&http, address.c_str()) != 0) continue;
        for (int redirects = 0; IsRedirect(http) && redirects < kMaxRedirects && !cancel; ++redirects) {
            address = RedirectTarget(http.location, request.homeBase);
            if (httpRequest(&http, address.c_str()) != 0) break;
        }
        if (http.statusCode == 0) continue;  // a redirect that led nowhere is a failed attempt
        if (IsUsable(http)) {
            mirror.replyText = std::move(http.body);
            mirror.replyDate = ParseHttpDate(http.headers.c_str());
            mirror.replyTime = GetTime();
        }
        break;
    }
    httpClean(&http);
}

std::optional<MirrorRecord> CheckForUpdates(int32_t flags, const std::atomic<bool>* stop) {
    if (g_checkRunning.exchange(true)) return std::nullopt;
    const NewsRequest request = RequestOfThisRun();
    FetchRun run;
    run.stop = stop;
    StartFetches(run, request);
    const unsigned inTime = WaitForFetches(run);
    std::optional<MirrorRecord> result;
    const int winner = WinnerOf(run, inTime);
    if (winner >= 0 && !run.Stopped()) {
        SetSiteBase(run.mirrors[winner].base);
        const int32_t build = LoadWinner(run.mirrors[winner].replyText, flags);
        RenewSplashPicture();
        g_updateAvailable = build > kBuildNumber && GetPrefInt("overall.generic.ignoredBuild") < build;
        result = std::move(run.mirrors[winner]);
        result->replyText.clear();
    }
    g_checkRunning = false;
    return result;
}

void OfferUpdate(bool (*pause)(int ms)) {
    if (!UpdateAvailable()) return;
    if (GetPrefInt("overall.ui.noWelcome") >= kBuildNumber) {
        if (pause(kUnaskedUpdateDelayMs)) OpenUpdatePage(AppHost().httpPort);
        return;
    }
    SendToGui([] {
        WithMainWindow([](CDlgMainBase& main) {
            if (ShowMessageBox(main.hwnd, GuiText("update_prompt"), GuiText("confirm"), wxYES_NO | wxICON_QUESTION) ==
                wxID_YES)
                OpenUpdatePage(AppHost().httpPort);
        });
    });
}

bool UpdateAvailable() { return g_updateAvailable; }
void ClearUpdateAvailable() { g_updateAvailable = false; }

int32_t UpdateStamp(const std::tm& local) { return local.tm_yday * 100 + local.tm_hour; }

bool UpdateCheckDue(const std::tm& local) { return TheFeed().CopyUpdate().timestamp != UpdateStamp(local); }
