/*
 * Turns the text of a news document into the lists of a feed object and hands out copies of them.
 * Parse empties the lists, builds the XML tree, then takes the timed mutex and walks the root's
 * children, sending each kind of element to its own list or record. The Copy functions take the
 * same mutex. Loading a file goes through Parse, and saving writes back the text that the last
 * successful Parse stored.
 */
#include "gui/rss_feed.h"

#include "core/prefs/pref_access.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/http_client.h"
#include "kzcommon/value_utils.h"

#include <chrono>
#include <cstring>

namespace {

// Tags removed, trailing line breaks dropped.
std::string CleanDescription(std::string text) {
    // Copies what lies outside "<" and ">". "Hi <b>all</b>" followed by a line break gives "Hi
    // all". A "<" that is never closed ends the text there, so "1 < 2" gives "1 ".
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '<') {
            plain += text[at];
            continue;
        }
        size_t close = text.find('>', at);
        if (close == std::string::npos) break;
        // The loop's own step then moves past the ">".
        at = close;
    }
    while (!plain.empty() && (plain.back() == '\r' || plain.back() == '\n')) plain.pop_back();
    return plain;
}

// For title, link and date the first value that is not empty wins, while a repeated comments or
// description element replaces the earlier one. Nested items are read by recursion, to whatever
// depth the document has.
void ReadItem(XmlNode element, FeedItem& item) {
    for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (!std::strcmp(name, "title") && item.title.empty()) item.title = child.child_value();
        else if (!std::strcmp(name, "link") && item.link.empty()) item.link = child.child_value();
        else if (!std::strcmp(name, "pubDate") && item.date.empty()) item.date = child.child_value();
        else if (!std::strcmp(name, "comments")) item.comments = ParseLeadingInt(child.child_value());
        else if (!std::strcmp(name, "description")) item.description = CleanDescription(child.child_value());
        else if (!std::strcmp(name, "item")) {
            // Appended first and then filled in place. The reference stays valid because the
            // nested call grows only the new item's own list.
            item.alternatives.emplace_back();
            ReadItem(child, item.alternatives.back());
        }
    }
}

constexpr auto kFeedWait = std::chrono::milliseconds(3000);

// Absent elements need no checks: pugixml answers with a null node whose text and attributes read
// as empty strings.
FeedItem ReadEntry(XmlNode entry) {
    FeedItem item;
    item.title = entry.child("title").child_value();
    // An entry can carry several links; the first one typed text/html is taken, and without one
    // the item's link stays empty.
    for (XmlNode link = entry.child("link"); link; link = link.next_sibling("link")) {
        if (std::strcmp(link.attribute("type").value(), "text/html") == 0) {
            item.link = link.attribute("href").value();
            break;
        }
    }
    item.date = entry.child("published").child_value();
    item.comments = ParseLeadingInt(entry.child("gd:comments").child("gd:feedLink").attribute("countHint").value());
    item.description = CleanDescription(entry.child("content").child_value());
    return item;
}

}  // namespace

void CRssFeed::Clear() {
    std::unique_lock lock(mutex_, kFeedWait);
    channels.clear();
    externals.clear();
    wizards.clear();
    update.build = 0;
}

std::vector<FeedChannel> CRssFeed::CopyChannels() {
    std::unique_lock lock(mutex_, kFeedWait);
    // The returned copy is built before the lock is released, because locals are destroyed only
    // after the return value exists.
    return lock.owns_lock() ? channels : std::vector<FeedChannel>();
}

std::vector<FeedExternal> CRssFeed::CopyExternals() {
    std::unique_lock lock(mutex_, kFeedWait);
    return lock.owns_lock() ? externals : std::vector<FeedExternal>();
}

std::vector<FeedWizard> CRssFeed::CopyWizards() {
    std::unique_lock lock(mutex_, kFeedWait);
    return lock.owns_lock() ? wizards : std::vector<FeedWizard>();
}

FeedUpdate CRssFeed::CopyUpdate() {
    std::unique_lock lock(mutex_, kFeedWait);
    return lock.owns_lock() ? update : FeedUpdate();
}

std::string CRssFeed::CopyDocument() {
    std::unique_lock lock(mutex_, kFeedWait);
    return lock.owns_lock() ? document_ : std::string();
}

CRssFeed& TheFeed() {
    static CRssFeed feed;
    return feed;
}

CRssFeed& ExternalFeed() {
    static CRssFeed feed;
    return feed;
}

void CRssFeed::ReadWizards(XmlNode element) {
    // Text and comment nodes are skipped, so this is the first real element. When there is none,
    // returning before the clear keeps what an earlier "wizards" element of the same document
    // gave.
    XmlNode first = element.find_child([](XmlNode node) { return node.type() == pugi::node_element; });
    if (!first) return;
    wizards.clear();
    for (XmlNode wizard = first; wizard; wizard = wizard.next_sibling("wizard"))
        wizards.push_back({wizard.attribute("name").value(), wizard.attribute("link").value()});
}

void CRssFeed::ReadUpdate(XmlNode element) {
    // Each value is replaced only when its element is present, so a record that names just a build
    // keeps the earlier site. The two splash values change together, and a missing attribute
    // empties its value.
    if (XmlNode build = element.child("build")) update.build = ParseLeadingInt(build.child_value());
    if (XmlNode timestamp = element.child("timestamp")) update.timestamp = ParseLeadingInt(timestamp.child_value());
    if (XmlNode site = element.child("site")) update.site = site.child_value();
    if (XmlNode splash = element.child("splash")) {
        update.splashLink = splash.attribute("link").value();
        update.splashUrl = splash.attribute("url").value();
    }
}

bool CRssFeed::Parse(const std::string& text, const char* name, const char* edition) {
    // Comes before the lock below because Clear locks the same mutex, and a std::timed_mutex must
    // not be locked twice by one thread. It also means that a text that fails to parse leaves the
    // lists empty.
    Clear();
    CXML document;
    if (document.Read(text.c_str(), text.size(), name) != 0) return false;
    std::unique_lock lock(mutex_, kFeedWait);
    if (!lock.owns_lock()) return false;
    XmlNode root = document.goRoot();
    if (!root || !root.first_child()) return false;
    // Stored only after the root has been checked, so a refused text never replaces the document
    // that a later save would write.
    document_ = text;
    for (XmlNode child = root.first_child(); child; child = child.next_sibling()) {
        if (!std::strcmp(child.name(), "channel")) {
            // Goes on rather than stopping, since external sources, updates and wizards may still
            // follow the surplus channels.
            if (channels.size() >= kMaxChannels) continue;
            pugi::xml_attribute channelEdition = child.attribute("edition");
            // A channel without an edition attribute suits every edition. With the empty tag, one
            // marked "x" is passed by and an unmarked one is kept.
            if (edition && channelEdition && std::strcmp(channelEdition.value(), edition) != 0) continue;
            FeedChannel channel;
            channel.name = child.attribute("name").value();
            // Numbered by the channels kept so far: after two of them, a nameless one becomes
            // "Channel 3", however many were passed by.
            if (channel.name.empty()) channel.name = "Channel " + FormatInt(static_cast<long long>(channels.size() + 1));
            for (XmlNode item = child.child("item"); item; item = item.next_sibling("item")) {
                channel.items.emplace_back();
                ReadItem(item, channel.items.back());
            }
            channels.push_back(std::move(channel));
        } else if (!std::strcmp(child.name(), "external") || !std::strcmp(child.name(), "ext")) {
            externals.push_back({child.attribute("id").value(), child.attribute("name").value(),
                                 child.child("link").child_value()});
        } else if (!std::strcmp(child.name(), "update")) {
            // A missing attribute reads as an empty string and so matches the empty tag. Without
            // an edition the element is ignored.
            if (edition && !std::strcmp(child.attribute("edition").value(), edition)) ReadUpdate(child);
        } else if (!std::strcmp(child.name(), "wizards")) {
            ReadWizards(child);
        } else if (!std::strcmp(child.name(), "entry")) {
            // Entries need a channel to live in, so the first one creates a nameless channel
            // unless the document has already supplied one.
            if (channels.empty()) channels.emplace_back();
            channels.front().items.push_back(ReadEntry(child));
        }
    }
    return true;
}

void LoadFeedFile(CRssFeed& feed, const std::string& path, const char* edition) {
    std::string text;
    // When nothing was read Parse is not called, and the feed keeps what it had.
    if (LoadTextFile(path.c_str(), text) > 0) feed.Parse(text, path.c_str(), edition);
}

int SaveFeedFileIfChanged(CRssFeed& feed, const std::string& path) {
    if (!feed.changed) return 0;
    const std::string text = feed.CopyDocument();
    // An empty copy means that the lock was not obtained or that no document was ever stored.
    // Returning -1 then keeps the stored file from being overwritten with nothing.
    return text.empty() ? -1 : SaveTextFile(path.c_str(), text);
}

std::string HttpGet(const char* url) {
    HttpRequest request;
    std::string body;
    if (httpInitReq(&request, GetPrefString("overall.generic.proxy")) == 0 && httpRequest(&request, url) == 0)
        body = std::move(request.body);
    // Runs after success and failure alike, which is why the body is moved out of the request
    // first.
    httpClean(&request);
    return body;
}
