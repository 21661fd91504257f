/*
 * Builds site addresses on one shared base and hands them to the desktop's opener. SetSiteBase
 * replaces the base for later calls, while addresses already built keep the old one. OpenInBrowser
 * checks the scheme itself, so callers need not.
 */
#include "gui/web_links.h"

#include "core/prefs/pref_access.h"
#include "gui/news_check.h"
#include "gui/startup_state.h"
#include "kzcommon/diagnostics.h"

#include <wx/utils.h>

#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kBuiltInSiteBase = "https://www.velquarion.invalid/";

// Guards g_siteBase; GetSiteBase returns a copy, so no reference outlives the lock.
std::mutex g_mutex;
// Empty until the news check sets it: the first mirror of the feed is the site.
std::string g_siteBase;

// An empty base stays empty, because GetSiteBase takes that as not set.
std::string WithFinalSlash(const std::string& base) { return base.empty() || base.back() == '/' ? base : base + '/'; }

}  // namespace

// The prefix must match exactly, in small letters.
bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string GetSiteBase() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_siteBase.empty()) return g_siteBase;
    const char* mirror = GetPrefString("overall.generic.feedMirror1");
    return mirror && *mirror ? WithFinalSlash(mirror) : kBuiltInSiteBase;
}

void SetSiteBase(const std::string& base) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_siteBase = WithFinalSlash(base);
}

// The path has to bring its own leading '/'.
std::string SiteUrl(const std::string& path) {
    std::string base = GetSiteBase();
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

int OpenUpdatePage(int port) {
    char query[96];
    std::snprintf(query, sizeof query, "/update/?p=%d&ver=%d.%d.%d&build=%d", port, 1, 2, 0, kBuildNumber);
    // Done before the opener starts, so it does not depend on the result.
    ClearUpdateAvailable();
    return OpenInBrowser(SiteUrl(query));
}

std::string ErrorCodePageUrl(int code) {
    char query[48];
    // Code 7 gives "code=007". No leading '/', since the base ends in one.
    std::snprintf(query, sizeof query, "errcode.html?code=%03d", code);
    return GetSiteBase() + query;
}

int OpenInBrowser(const std::string& url) {
    if (!IsWebAddress(url)) {
        Diagnose("gui: not a web address, not opened: %s", url.c_str());
        return -1;
    }
    // An argument vector, never a shell: the address cannot become a command.
    wxString address = wxString::FromUTF8(url.c_str());
    const wchar_t* argv[] = {L"xdg-open", address.wc_str(), nullptr};
    // wxExecute gives a process id here, or 0 on failure; success does not mean the page was
    // shown.
    return wxExecute(argv, wxEXEC_ASYNC) > 0 ? 0 : -1;
}
