// Addresses on the maker's web site and opening them in the desktop's browser.
#pragma once

#include <string>

// The base address of the maker's web site, ending in '/': the feed's first
// mirror ("overall.generic.feedMirror1") until the news check settles another.
std::string GetSiteBase();
void SetSiteBase(const std::string& base);

// An address on the site: the base without its final '/', then the path.
std::string SiteUrl(const std::string& path);
// The maker's update page for this build, with the main server's port, in the
// desktop's browser; the update is no longer offered.
int OpenUpdatePage(int port);

// The page that explains a task error code.
std::string ErrorCodePageUrl(int code);
// An http or https address.
bool IsWebAddress(const std::string& url);
// Opens a web address in the default browser (xdg-open); only http and https
// addresses are opened. 0 when the opener was started.
int OpenInBrowser(const std::string& url);
