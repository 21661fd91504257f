// The news strip: a feed channel's items (an item with alternatives shows one
// of them by the second), an external tab fetched on a thread of its own,
// the items' tips, and their links opened in the browser.
#include "gui/dlg_main.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/tab_strip.h"
#include "gui/web_links.h"
#include "kzcommon/value_utils.h"

#include <wx/treectrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr auto kLoaderWait = std::chrono::milliseconds(200);

// A tree item's own copy of its feed item: the feed may be parsed again
// while the item is shown.
class NewsItemData final : public wxTreeItemData {
public:
    explicit NewsItemData(FeedItem item) : item(std::move(item)) {}
    FeedItem item;
};

const FeedItem* ItemOf(wxTreeCtrl* tree, void* id) {
    if (!tree || !id) return nullptr;
    auto* data = dynamic_cast<NewsItemData*>(tree->GetItemData(wxTreeItemId(id)));
    return data ? &data->item : nullptr;
}

void AddNewsItem(wxTreeCtrl* tree, const FeedItem& item) {
    // An item without a title has nothing to show.
    if (item.title.empty()) return;
    std::string text = item.date.empty() ? item.title : "[" + item.date + "] " + item.title;
    wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) root = tree->AddRoot(wxEmptyString);
    tree->AppendItem(root, wxString::FromUTF8(text), -1, -1, new NewsItemData(item));
}

// What the loader thread hands to the GUI thread: the fetched feed's first channel.
struct ExternalResult {
    bool parsed = false;
    std::vector<FeedItem> items;
};

ExternalResult FetchExternal(const FeedExternal& source) {
    ExternalResult result;
    const std::string body = HttpGet(source.link.c_str());
    if (body.empty()) return result;
    CRssFeed& feed = ExternalFeed();
    result.parsed = feed.Parse(body, source.name.c_str());
    if (!result.parsed) return result;
    std::vector<FeedChannel> channels = feed.CopyChannels();
    if (!channels.empty()) result.items = std::move(channels.front().items);
    return result;
}

}  // namespace

void CDlgMain::ShowNewsChannel(int32_t index) {
    newsIndex = index;
    auto* tree = dynamic_cast<wxTreeCtrl*>(newsTree);
    if (!tree) return;
    tree->DeleteAllItems();
    tree->AppendItem(tree->AddRoot(wxEmptyString), wxString::FromUTF8(GuiText("Loading...")));
    const std::vector<FeedChannel> channels = TheFeed().CopyChannels();
    if (index >= static_cast<int32_t>(channels.size())) {
        StartNewsLoader();
        return;
    }
    if (index < 0) return;
    FillNewsChannel(channels[static_cast<size_t>(index)]);
}

void CDlgMain::FillNewsChannel(const FeedChannel& channel) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(newsTree);
    tree->DeleteAllItems();
    const int64_t second = clockSeconds ? clockSeconds() : GetTime() / 1000;
    for (const FeedItem& item : channel.items) {
        const size_t n = item.alternatives.size();
        const size_t k = n ? static_cast<size_t>(second % static_cast<int64_t>(n + 1)) : 0;
        AddNewsItem(tree, k == 0 ? item : item.alternatives[k - 1]);
    }
}

void CDlgMain::FillNewsItems(const std::vector<FeedItem>& items) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(newsTree);
    if (!tree) return;
    tree->DeleteAllItems();
    for (const FeedItem& item : items) AddNewsItem(tree, item);
}

void CDlgMain::StartNewsLoader() {
    if (newsLoader_.joinable()) {
        // One loader at a time: a loader still fetching fills the tree itself.
        const auto deadline = std::chrono::steady_clock::now() + kLoaderWait;
        while (!*newsLoaderDone_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!*newsLoaderDone_) return;
        newsLoader_.join();
    }
    const std::vector<FeedChannel> channels = TheFeed().CopyChannels();
    const std::vector<FeedExternal> externals = TheFeed().CopyExternals();
    const size_t i = static_cast<size_t>(newsIndex) - channels.size();
    ShowItem(MainNewsTabs, true);
    EnableItem(MainNewsTabs, false);
    if (i >= externals.size()) {
        EnableItem(MainNewsTabs, true);
        FillNewsItems({});
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    newsLoaderDone_ = done;
    const int32_t shownIndex = newsIndex;
    // The thread only fetches and parses; the GUI thread fills the tree, and
    // only when this window still shows that tab.
    wxBeginBusyCursor();
    std::weak_ptr<int> alive = lifeToken_;
    newsLoader_ = std::thread([this, source = externals[i], done, shownIndex, alive] {
        ExternalResult result = FetchExternal(source);
        PostToGui([this, result = std::move(result), shownIndex, alive] {
            wxEndBusyCursor();
            if (alive.expired() || !hwnd) return;
            EnableItem(MainNewsTabs, true);
            if (newsIndex == shownIndex) FillNewsItems(result.items);
        });
        *done = true;
    });
}

void CDlgMain::JoinNewsLoader() {
    if (newsLoader_.joinable()) newsLoader_.join();
}

void CDlgMain::ShowNewsTip(TreeNotify& notify) {
    const FeedItem* item = ItemOf(dynamic_cast<wxTreeCtrl*>(newsTree), notify.item);
    if (!item) return;
    if (!item->description.empty()) {
        notify.tip = item->description;
    } else if (!item->link.empty()) {
        char text[256];
        if (item->comments > 0) {
            std::snprintf(text, sizeof text, "%d %s", item->comments, GuiText("comments"));
            notify.tip = text;
        } else if (!item->date.empty()) {
            notify.tip = GuiText("add_comments");
        }
    }
}

void CDlgMain::OpenNewsItem(const TreeNotify& notify) {
    if (!notify.byMouse) return;
    const FeedItem* item = ItemOf(dynamic_cast<wxTreeCtrl*>(newsTree), notify.item);
    // Only web addresses are opened: a feed is a downloaded document.
    if (item && !item->link.empty()) OpenInBrowser(item->link);
}
