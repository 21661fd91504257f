// kz/mediainfo.xml: the media-information tool's text report of one file (a
// path, or the source of a queued task) turned into XML, one element per
// section and per field.
#include "server/report_handlers.h"

#include "core/engine/codec_queries.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "server/web_reply.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string_view Trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(' ');
    return text.substr(start, end - start + 1);
}

// The file the request names, or "" for none: a path of an existing regular
// file without a double quote, or the source of the task at "id".
std::string RequestedFile(HttpRequestParam* p) {
    std::string path;
    if (const char* given = QueryVar(p, "path")) {
        path = given;
    } else if (const char* id = QueryVar(p, "id")) {
        QueueSnapshot queue;
        const int index = ParseLeadingInt(id, -1);
        if (index >= 0 && index < static_cast<int>(queue.tasks().size())) path = queue.tasks()[index]->source.str();
    }
    struct stat st {};
    if (path.empty() || path.find('"') != std::string::npos || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    // A name that starts like an option reaches the tool as a file.
    return path[0] == '-' ? "./" + path : path;
}

// One line of the report: a section opens, a field is added to the current one.
void AddLine(XmlNode root, XmlNode& section, std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        std::string_view name = line;
        std::string_view id;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            name = line.substr(0, hash);
            id = line.substr(hash + 1);
        }
        section = root.append_child(MediaInfoElementName(Trimmed(name)).c_str());
        if (!id.empty()) section.append_attribute("id") = std::string(Trimmed(id)).c_str();
        return;
    }
    const size_t gap = line.find("  ");
    std::string_view name = line.substr(0, gap < colon ? gap : colon);
    std::string_view value = line.substr(colon + 1);
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    // A field before the first section belongs to the document itself.
    XmlNode field = (section ? section : root).append_child(MediaInfoElementName(Trimmed(name)).c_str());
    field.text() = std::string(value).c_str();
}

}  // namespace

std::string MediaInfoElementName(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (c == '(' || c == ')') continue;
        name += IsNameChar(c) ? c : '_';
    }
    if (name.empty() || !IsNameStart(name[0])) name.insert(0, "_");
    return name;
}

uint32_t HandleMediaInfoXml(HttpRequestParam* p) {
    const std::string file = RequestedFile(p);
    if (file.empty()) return 0;
    Task probe;
    probe.source = OwnedText(file.c_str());
    const char* report = GetMediaInfoText(0, 0, &probe);
    if (!report) return 0;
    CXML xml;
    xml.New("1.0", "MediaInfo", QueryVar(p, "xslt"));
    XmlNode root = xml.goRoot();
    XmlNode section;
    std::string_view text(report);
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (!Trimmed(line).empty()) AddLine(root, section, line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const char* dumped = nullptr;
    const size_t length = xml.Dump(&dumped, "UTF-8");
    return length ? ReplyHeapText(p, std::string(dumped, length), kContentTypeXml) : 0;
}
