// CRssFeed, as far as the queue's feed import and the news strip read it:
// the news channels of a feed document (RSS "channel" elements with their
// "item" children, an item's nested items being its alternatives, or Atom
// "entry" elements in the first channel), its external news sources, its
// setup wizards, and HttpGet, which fetches one.
#pragma once

#include "kzcommon/cxml.h"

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

class CRssFeed {
public:
    static constexpr size_t kMaxChannels = 10;

    // Reads the document text (named for log lines): false when it does not
    // parse or its root has no children. Channels beyond the tenth are passed by.
    bool Parse(const std::string& text, const char* name);
    void Clear();

    // Copies taken under the feed's lock (waited for at most 3 s), so that
    // readers never see a parse half done; empty when the wait ran out.
    std::vector<FeedChannel> CopyChannels();
    std::vector<FeedExternal> CopyExternals();
    std::vector<FeedWizard> CopyWizards();

    std::vector<FeedChannel> channels;
    std::vector<FeedExternal> externals;
    // Replaced by a "wizards" element that has children: its first child, whatever its name, then its "wizard"s.
    std::vector<FeedWizard> wizards;

private:
    void ReadWizards(XmlNode element);

    std::timed_mutex mutex_;
};

// The program's feed, and the one that holds the external news tab shown.
CRssFeed& TheFeed();
CRssFeed& ExternalFeed();

// The body of a GET of the address through "overall.generic.proxy"; empty when no reply arrived.
std::string HttpGet(const char* url);
