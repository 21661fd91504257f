// Which proxy requests name which source and cache file: hostile addresses
// never name a file outside the streaming folder, another protocol or a
// local file for a client elsewhere.
#include "server/proxy_address.h"

#include "core/prefs/pref_enums.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(ProxyAddressTest, AddressAndExtensionNameSourceCacheFileAndContainer) {
    // The request path, then what the parser must make of it: where to fetch from, what to call
    // the cached copy, and the format to send.
    struct Case {
        const char* path;
        const char* source;
        const char* cacheName;
        int32_t container;
        int32_t contentType;
    };
    const Case cases[] = {
        {"/media%2Fclips%2Fa.mp4/stream.ts", "http://media/clips/a.mp4", "media_clips_a.ts", ContainerMpegTs, 18},
        {"/www.example.com%2Fv.flv/stream.MOV", "http://www.example.com/v.flv", "www.example.com_v.mov", ContainerMov, 15},
        {"/https%3A%2F%2Fexample.com%2Fa.mp4/stream.3gp", "https://example.com/a.mp4", "https___example.com_a.3gp",
         Container3gp, 19},
        {"/example.com:8080%2Fa.mp4/stream.xyz", "http://example.com:8080/a.mp4", "example.com_8080_a.flv",
         ContainerFlv, 17},
        // The raw extension never reaches the name: an unknown one is FLV.
        {"/x.y/stream../../../x", "http://x.y", "x.flv", ContainerFlv, 17},
        {"/%2E%2E%2Fetc%2Fpasswd.x/stream.ts", "http://../etc/passwd.x", "___etc_passwd.ts", ContainerMpegTs, 18},
        {"/a%5C..%5Cb.mp4/stream.ts", "http://a\\..\\b.mp4", "a_.__b.ts", ContainerMpegTs, 18},
        {"/a.b%2F..%2F..%2Fc.mp4/stream.ts", "http://a.b/../../c.mp4", "a.b_.__.__c.ts", ContainerMpegTs, 18},
    };
    for (const Case& c : cases) {
        ProxyTarget target;
        // False means the client is not local, and web addresses must work for it all the same.
        ASSERT_TRUE(ParseProxyPath(c.path, false, target)) << c.path;
        EXPECT_EQ(c.source, target.source) << c.path;
        EXPECT_EQ(c.cacheName, target.cacheName) << c.path;
        // These three checks repeat the rule apart from the exact names: no slash, no leading dot
        // and no "..", so the name stays inside its folder. They also guard rows added later.
        EXPECT_EQ(std::string::npos, target.cacheName.find('/')) << c.path;
        EXPECT_NE('.', target.cacheName[0]) << c.path;
        EXPECT_EQ(std::string::npos, target.cacheName.find("..")) << c.path;
        EXPECT_EQ(c.container, target.settings.container) << c.path;
        EXPECT_EQ(c.contentType, target.contentType) << c.path;
    }
}

TEST(ProxyAddressTest, RequestsThatAreNoProxyOfThisProgramAreNotHandled) {
    TempDir dir;
    const std::string file = dir.file("clip.mp4");
    // The temporary stream closes at the end of this statement, so the file is on disk before any
    // path is parsed.
    std::ofstream(file) << "x";
    // The file's own leading slash follows the one of the request, which is how an absolute local
    // path is told from a host name.
    const std::string local = "/" + file + "/stream.ts";
    const std::string folder = "/" + dir.path() + "/stream.ts";
    const char* refused[] = {
        "/a.mp4",                                  // no "/stream."
        "//stream.ts",                             // empty address
        "/%2F%2F%2F/stream.ts",                    // a local path that is no file
        "/....../stream.ts",                       // all separators once cleaned
        "/./stream../../../x",
        "/file%3A%2F%2F%2Fetc%2Fpasswd/stream.ts", // other protocols
        "/concat%3A%2Fetc%2Fpasswd/stream.ts",
        "/file%3A%2Fetc%2Fpasswd/stream.ts",
        "/C%3A%5Cclip.mp4/stream.ts",
        "/ftp%3A%2F%2Fhost%2Fa/stream.ts",
        "/a%0D%0Ab.mp4/stream.ts",                 // control characters
        "/%2Fetc/stream.ts",                       // a folder
        folder.c_str(),
    };
    for (const char* path : refused) {
        ProxyTarget target;
        // Passing true grants the most a client can get, so each refusal comes from the address
        // itself and not from where the client is.
        EXPECT_FALSE(ParseProxyPath(path, true, target)) << path;
    }
    ProxyTarget target;
    // The same path is parsed twice and only the flag changes, which shows that the flag alone
    // decides.
    EXPECT_FALSE(ParseProxyPath(local, false, target)) << "a local file for a client elsewhere";
    ASSERT_TRUE(ParseProxyPath(local, true, target));
    EXPECT_EQ(file, target.source);
}

TEST(ProxyAddressTest, AnAddressWithAQueryCarriesTheSettingsElseNone) {
    ProxyTarget target;
    ASSERT_TRUE(ParseProxyPath("/host%2Fa.mp4/stream.ts", false, target));
    // Zero stands for "not given": without a query the defaults of the table below are not filled
    // in.
    EXPECT_EQ(0, target.settings.width);
    EXPECT_EQ(0, target.settings.videoKbps);

    struct Case {
        const char* query;
        int32_t width, height, fps, videoKbps, audioKbps, sampleRate;
    };
    // Any query, even one with no known setting, brings the defaults of the first row. Sizes are
    // rounded down, 645 to 640 and 483 to 480. A value that is zero, negative, too small, not a
    // plain number or too big for 32 bits falls back to its own default, as with "1e3" for fps.
    const Case cases[] = {
        {"v%3D1", 320, 240, 15, 256, 64, 22050},
        {"width%3D645%26height%3D483%26fps%3D25%26vbitrate%3D900%26abitrate%3D128%26srate%3D44100", 640, 480, 25, 900,
         128, 44100},
        {"width%3D0%26height%3D-8%26fps%3Dx%26vbitrate%3D32%26abitrate%3D7%26srate%3D0", 320, 240, 15, 256, 64, 22050},
        {"width%3D99999999999%26height%3D15%26fps%3D1e3", 320, 240, 15, 256, 64, 22050},
    };
    for (const Case& c : cases) {
        // The '?' is escaped as %3F, so the query belongs to the inner address and not to the
        // request itself.
        const std::string path = std::string("/host%2Fwatch%3F") + c.query + "/stream.flv";
        ASSERT_TRUE(ParseProxyPath(path, false, target)) << path;
        // The settings are taken out of the address, so neither the source nor the cache name
        // carries the query.
        EXPECT_EQ("http://host/watch", target.source) << path;
        EXPECT_EQ("host_watch.flv", target.cacheName) << path;
        EXPECT_EQ(c.width, target.settings.width) << path;
        EXPECT_EQ(c.height, target.settings.height) << path;
        EXPECT_EQ(c.fps, target.settings.fps) << path;
        EXPECT_EQ(c.videoKbps, target.settings.videoKbps) << path;
        EXPECT_EQ(c.audioKbps, target.settings.audioKbps) << path;
        EXPECT_EQ(c.sampleRate, target.settings.sampleRate) << path;
    }
}

TEST(ProxyAddressTest, SanitizeCacheNameKeepsTheTextBeforeStart) {
    // Start is 2, so "C:" is left alone and its colon survives. After it the slash, backslash, bar
    // and control character each become '_', and of the two dots only the second does, which
    // breaks up the ".." but keeps a single dot.
    std::string name = "C:/a\\b..c|d\x01";
    SanitizeCacheName(name, 2);
    EXPECT_EQ("C:_a_b._c_d_", name);
}

}  // namespace
