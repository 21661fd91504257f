/*
 * Turns a file extension into a content type number, which is a position in the table of type
 * strings, so "PNG" gives 7 and 7 gives "image/png".
 */
#include "server/file_serving.h"

#include <strings.h>

#include <cstring>

// The order is fixed by the numbers below. Position 21 repeats the type at 0 because ServeFile
// takes 0 as "not chosen yet".
const char* const ContentTypeTable[kContentTypeCount] = {
    "application/octet-stream", "text/html", "text/xml", "text/plain", "application/vnd.mozilla.xul+xml",
    "text/css", "application/x-javascript", "image/png", "image/jpeg", "image/gif",
    "application/x-shockwave-flash", "audio/mpeg", "video/mpeg", "video/avi", "video/mp4",
    "video/quicktime", "video/x-mpeg-avc", "video/flv", "video/MP2T", "video/3gpp",
    "video/x-ms-asf", "application/octet-stream", "application/x-datastream", "application/x-mpegURL",
    "application/sdp",
};

int32_t GetContentTypeIndex(const char* extension) {
    struct Entry {
        const char* extension;
        int32_t index;
    };
    static const Entry table[] = {
        {"js", 6},   {"ts", 18},  {"mp3", 11},  {"264", 16},  {"mp4", 14}, {"gif", 9},  {"asf", 20}, {"swf", 10},
        {"png", 7},  {"jpg", 8},  {"m3u8", 23}, {"mpeg", 12}, {"mpg", 12}, {"avi", 13}, {"xml", 2},  {"xsl", 2},
        {"xul", 4},  {"htm", 1},  {"sdp", 24},  {"3gp", 19},  {"css", 5},  {"txt", 3},  {"flv", 17}, {"mov", 15},
        {"html", 1},
    };
    if (!extension) return kDefaultContentType;
    size_t length = std::strlen(extension);
    // The shortest keys have two letters and the longest four; a longer key in the table would
    // need a higher bound.
    if (length < 2 || length > 4) return kDefaultContentType;
    for (const Entry& e : table)
        if (strcasecmp(extension, e.extension) == 0) return e.index;
    return kDefaultContentType;
}
