// CRssFeed, as far as the queue's feed import reads it: the news channels of
// a feed document (RSS "channel" elements with their "item" children, or
// Atom "entry" elements in the first channel) and HttpGet, which fetches one.
#pragma once

#include <string>
#include <vector>

struct FeedItem {
    std::string title;
    std::string link;
    std::string date;
    std::string description;
    int comments = 0;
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
    void Clear() { channels.clear(); }

    std::vector<FeedChannel> channels;
};

// The body of a GET of the address through "overall.generic.proxy"; empty when no reply arrived.
std::string HttpGet(const char* url);
