/*
 * Turns the path of a proxy request into the source to transcode, the task's settings, the content
 * type and a cache file name. ParseProxyPath drives it: it finds the stream mark in the still
 * encoded path, decodes the address, splits off the address's own query for ReadSettings, and
 * hands the rest to Source, which decides by the kind of address and by whether the client is
 * local. The cache name is then built from the same bare address. Nothing is kept between calls,
 * and the target is complete only when the result is true.
 */
#include "server/proxy_address.h"

#include "core/prefs/pref_enums.h"
#include "kzcommon/value_utils.h"
#include "server/http_request.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kStreamMark = "/stream.";
// Room for the extension within a file name of 255 bytes.
constexpr size_t kMaxCacheBase = 200;

struct ContainerChoice {
    const char* extension;
    int32_t container;
    int32_t contentType;
};

// Anything else is FLV.
constexpr ContainerChoice kContainers[] = {
    {"mov", ContainerMov, 15},
    {"3gp", Container3gp, 19},
    {"ts", ContainerMpegTs, 18},
    {"flv", ContainerFlv, 17},
};

// Only the requested extension is lowered, so "MOV" finds "mov" and the table's names must stay
// lower case. The fallback is picked by index, so FLV has to remain the fourth entry.
const ContainerChoice& ChooseContainer(std::string_view extension) {
    for (const ContainerChoice& choice : kContainers) {
        const std::string_view name = choice.extension;
        if (name.size() == extension.size() &&
            std::equal(name.begin(), name.end(), extension.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return choice;
    }
    return kContainers[3];
}

// The start must be given in lower case, since only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// A setting's value, or the fallback for one that is not a whole number within [low, high].
int32_t Setting(std::string_view value, long long low, long long high, int32_t fallback) {
    long long number = 0;
    // The range is checked while the number is still a long long, so the narrowing below cannot
    // change it.
    if (!ParseWholeInt(value, number) || number < low || number > high) return fallback;
    return static_cast<int32_t>(number);
}

// The picture side: a multiple of 8 of at least 16, else the default.
int32_t Side(std::string_view value, int32_t fallback) {
    const int32_t side = Setting(value, 16, 8192, fallback);
    // Integer division rounds down: 325 / 8 * 8 gives 320. The lower bound of 16 is itself a
    // multiple of 8, so no accepted value falls below it.
    return side / 8 * 8;
}

// The settings of the address's own query; with none the preferences stand.
void ReadSettings(std::string_view query, ProxySettings& settings) {
    // One query is enough to replace all six zeros with these defaults, even if it names a single
    // setting. Unknown names are skipped, and of a repeated name the last one counts.
    settings.width = 320;
    settings.height = 240;
    settings.fps = 15;
    settings.videoKbps = 256;
    settings.audioKbps = 64;
    settings.sampleRate = 22050;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (name == "width") settings.width = Side(value, 320);
        else if (name == "height") settings.height = Side(value, 240);
        else if (name == "fps") settings.fps = Setting(value, 1, 120, 15);
        else if (name == "vbitrate") settings.videoKbps = Setting(value, 33, 100000, 256);
        else if (name == "abitrate") settings.audioKbps = Setting(value, 8, 1024, 64);
        else if (name == "srate") settings.sampleRate = Setting(value, 8000, 192000, 22050);
    }
}

bool HasControl(std::string_view text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and so
    // counting as control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The source the address names, or "" when this client may not have it transcoded.
std::string Source(const std::string& address, bool localClient) {
    if (HasControl(address)) return {};
    if (address.find("://") != std::string::npos)
        return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://") ? address : std::string();
    if (address[0] == '/') {
        // A local file only for the user at this machine, and only a plain file.
        struct stat info {};
        if (!localClient || stat(address.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
        return address;
    }
    // A host name, with a port at most: other tool protocols ("concat:", "file:") and drive paths are none.
    const std::string_view host = std::string_view(address).substr(0, address.find('/'));
    const size_t colon = host.find(':');
    // "host:8080/a.mp4" passes, while "host:/a" has no port digits and "concat:x" has a port that
    // is not a number.
    if (colon != std::string_view::npos &&
        (colon + 1 == host.size() || host.find_first_not_of("0123456789", colon + 1) != std::string_view::npos))
        return {};
    return "http://" + address;
}

}  // namespace

void SanitizeCacheName(std::string& text, size_t start) {
    char previous = start > 0 && start <= text.size() ? text[start - 1] : '\0';
    for (size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || std::strchr("&*,/:;?|\\", c)) text[i] = '_';
        else if (c == '.' && (i == 0 || previous == '.')) text[i] = '_';
        // The original character is remembered, not its replacement, so "..." becomes "___";
        // remembering the '_' would let the second dot through.
        previous = static_cast<char>(c);
    }
}

bool ParseProxyPath(std::string_view path, bool localClient, ProxyTarget& target) {
    const size_t mark = path.find(kStreamMark);
    if (mark == std::string_view::npos || path.empty() || path[0] != '/') return false;
    std::string_view extension = path.substr(mark + kStreamMark.size());
    extension = extension.substr(0, extension.find('?'));
    const ContainerChoice& choice = ChooseContainer(extension);
    std::string address(path.substr(1, mark - 1));
    UrlDecode(address.data());
    // The decoded text can be shorter than the buffer, so the string is cut at its terminator
    // before its length is used.
    address.resize(std::strlen(address.c_str()));
    const size_t question = address.find('?');
    target.settings = ProxySettings{};
    if (question != std::string::npos) {
        ReadSettings(std::string_view(address).substr(question + 1), target.settings);
        address.resize(question);
    }
    target.settings.container = choice.container;
    target.contentType = choice.contentType;
    if (address.empty()) return false;
    target.source = Source(address, localClient);
    if (target.source.empty()) return false;
    std::string base = address.substr(0, address.rfind('.'));
    if (base.size() > kMaxCacheBase) base.resize(kMaxCacheBase);
    SanitizeCacheName(base, 0);
    // This also refuses an empty base, which would otherwise leave a name that starts with a dot.
    if (base.find_first_not_of('_') == std::string::npos) return false;
    // The extension comes from the table, not from the request, so an unknown one is stored as
    // ".flv", in line with the container chosen.
    target.cacheName = base + "." + choice.extension;
    return true;
}
