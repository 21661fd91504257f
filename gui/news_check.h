// The news and update check: fetches the feed document from the three mirrors
// of the maker's site at once, loads the newest reply into the program's feed,
// learns whether a newer build is offered and fetches the start-up picture the
// feed names. What is downloaded is only read and shown, never run.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// A flag of CheckForUpdates: "refresh_rss" is posted to the main window when the new feed has content.
constexpr int32_t kCheckRefreshNews = 2;

constexpr int kMirrorCount = 3;

struct MirrorRecord {
    std::string base;       // without a final '/'
    int32_t attempts = 1;
    int64_t replyTime = 0;  // tick count (ms) when a usable reply arrived; 0: none
    int32_t replyDate = 0;  // ParseHttpDate of the reply
    std::string replyText;  // the usable reply's body
};

// What one fetch needs besides its mirror, taken on the checking thread.
struct NewsRequest {
    std::string languageSuffix;
    std::string editionTag;
    uint32_t machineNumber = 0;
    std::string proxy;
    std::string homeBase;  // relative redirects are resolved on it
};

// The feed's address on a mirror.
std::string NewsFeedAddress(const std::string& base, const NewsRequest& request);

// One fetch thread's work: up to the mirror's attempts, each following at most
// a few redirects; a reply of 200 whose content type names XML is usable.
// Ends soon after cancel turns true, the record then holding no usable reply.
void FetchNewsThread(MirrorRecord& mirror, const NewsRequest& request, const std::atomic<bool>& cancel);

// The winner (its reply text already freed), or nothing: no usable reply
// within the waits, or a check already running. A caller that is told to
// stop may pass its flag: the check then ends soon after it turns true.
std::optional<MirrorRecord> CheckForUpdates(int32_t flags, const std::atomic<bool>* stop = nullptr);

// The start-up's offer of a newer build: asked in a message box owned by the
// main window while "overall.ui.noWelcome" is below this build, else the
// update page opens after the pause (which answers false when the caller stops).
void OfferUpdate(bool (*pause)(int ms));

// Whether the last check found a newer build than this one that the user has
// not chosen to ignore; OpenUpdatePage clears it.
bool UpdateAvailable();
void ClearUpdateAvailable();

// The check's stamp of a local time: day of the year (from 0) * 100 + hour.
int32_t UpdateStamp(const std::tm& local);
// Whether the feed's stamp is not the current hour's, so a check is due.
bool UpdateCheckDue(const std::tm& local);
