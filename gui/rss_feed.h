// CRssFeed, as far as the queue's feed import, the news strip and the news
// check read it: the news channels of a feed document (RSS "channel" elements
// with their "item" children, an item's nested items being its alternatives,
// or Atom "entry" elements in the first channel), its external news sources,
// its setup wizards, the update record of the program's edition, and HttpGet,
// which fetches one.
#pragma once

#include "kzcommon/cxml.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct FeedItem {
    std::string title;
    std::string link;
    std::string date;
    std::string description;
    int comments = 0;
    std::vector<FeedItem> alternatives;  // shown in turn in the item's place
};

// A news source of its own, fetched when its tab is chosen.
struct FeedExternal {
    std::string id;
    std::string name;
    std::string link;
};

// A setup wizard of the maker's site, offered as a menu item.
struct FeedWizard {
    std::string name;
    std::string link;
};

struct FeedChannel {
    std::string name;
    std::vector<FeedItem> items;
};

// The "update" element of the program's edition.
struct FeedUpdate {
    int32_t build = 0;      // the newest build offered
    int32_t timestamp = 0;  // when the news check last loaded the feed (day of year * 100 + hour)
    std::string site;       // the base of the maker's pages
    std::string splashLink; // opened by a click on the start-up picture
    std::string splashUrl;  // where the news check fetches the start-up picture
};

class CRssFeed {
public:
    static constexpr size_t kMaxChannels = 10;

    // Reads the document text (named for log lines): false when it does not
    // parse or its root has no children. Channels beyond the tenth are passed by.
    // Given an edition tag (empty is the standard edition), channels of other
    // editions are passed by and the edition's "update" element is read. A
    // text read whole becomes the feed's document.
    bool Parse(const std::string& text, const char* name, const char* edition = nullptr);
    // Empties the lists; the update record keeps all but its build.
    void Clear();

    // Copies taken under the feed's lock (waited for at most 3 s), so that
    // readers never see a parse half done; empty when the wait ran out.
    std::vector<FeedChannel> CopyChannels();
    std::vector<FeedExternal> CopyExternals();
    std::vector<FeedWizard> CopyWizards();
    FeedUpdate CopyUpdate();
    // The document last parsed, as rss.xml keeps it.
    std::string CopyDocument();

    std::vector<FeedChannel> channels;
    std::vector<FeedExternal> externals;
    // Replaced by a "wizards" element that has children: its first child, whatever its name, then its "wizard"s.
    std::vector<FeedWizard> wizards;
    FeedUpdate update;
    // Set when the news check loaded a fetched document: rss.xml is then written at exit.
    std::atomic<bool> changed{false};

private:
    void ReadWizards(XmlNode element);
    void ReadUpdate(XmlNode element);

    std::string document_;
    std::timed_mutex mutex_;
};

// The program's feed, and the one that holds the external news tab shown.
CRssFeed& TheFeed();
CRssFeed& ExternalFeed();

// rss.xml: read at start (parsed for the edition), written at exit only when
// the news check loaded a fetched document. A missing file is no feed.
void LoadFeedFile(CRssFeed& feed, const std::string& path, const char* edition);
int SaveFeedFileIfChanged(CRssFeed& feed, const std::string& path);

// The body of a GET of the address through "overall.generic.proxy"; empty when no reply arrived.
std::string HttpGet(const char* url);
