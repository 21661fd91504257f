/*
 * Builds the list of web extensions from a folder, renders it as XML and serves the extensions'
 * own files. LoadExtensionList reads each extension.xml, from a subfolder or through an
 * ArchiveReader, links the results in name order and stores the resolved folder.
 * ServeExtensionsXml answers the list's names with ListDocument and sends other paths to
 * ServeExtensionFile, which serves nothing until a folder has been stored. The stored folder has a
 * mutex; the linked list has none.
 */
#include "server/extension_list.h"

#include "core/host/engine_host.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "server/archive_reader.h"
#include "server/file_serving.h"
#include "server/http_request.h"
#include "server/web_reply.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The folder the list came from, every link resolved: the only place extension files come from.
struct ServedFolder {
    // Guards real, which a load may replace while a request reads it.
    std::mutex mutex;
    std::string real;
};

ServedFolder& TheServedFolder() {
    static ServedFolder folder;
    return folder;
}

// Returns a copy, so the lock is not held during the file work that follows.
std::string ExtensionsFolder() {
    ServedFolder& folder = TheServedFolder();
    std::lock_guard<std::mutex> lock(folder.mutex);
    return folder.real;
}

bool IsYes(const char* text) {
    return std::strcmp(text, "1") == 0 || strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0;
}

// The entry that extension.xml describes; false when it is no XML document.
bool ReadDescription(CXML& xml, const std::string& id, ExtensionEntry& entry) {
    XmlNode root = xml.goRoot();
    if (!root) return false;
    entry.id = id;
    const char* name = root.child_value("name");
    entry.name = *name ? name : id;
    const char* category = root.child_value("category");
    // ListDocument groups by this value, so an extension without a category still needs one.
    entry.category = *category ? category : "other";
    entry.plugin = root.child_value("plugin");
    if (XmlNode window = root.child("window")) {
        // A width or height of 0 means none was given, and ListDocument then leaves the attribute
        // out.
        entry.width = ParseLeadingInt(window.attribute("width").value());
        entry.height = ParseLeadingInt(window.attribute("height").value());
        if (IsYes(window.attribute("resizable").value())) entry.flags |= ExtensionResizable;
    }
    return true;
}

// The extension of one name in the folder, or null to skip it. Links are
// skipped: what they point at may lie outside the folder.
std::unique_ptr<ExtensionEntry> ReadExtension(const std::string& folder, const std::string& id,
                                              ArchiveReader* reader) {
    const std::string path = folder + "/" + id;
    struct stat st {};
    // lstat describes the link itself, so a link is neither directory nor regular file and ends in
    // the last branch.
    if (lstat(path.c_str(), &st) != 0) return nullptr;
    auto entry = std::make_unique<ExtensionEntry>();
    CXML xml;
    if (S_ISDIR(st.st_mode)) {
        if (xml.Open((path + "/extension.xml").c_str()) != 0) return nullptr;
    } else if (S_ISREG(st.st_mode) && id.find(".7z") != std::string::npos) {
        const char* data = nullptr;
        // The bytes belong to the reader until its next call, so they are parsed before another
        // archive is opened. An empty entry counts as missing.
        int64_t size = ReadArchiveEntry(reader, path.c_str(), "extension.xml", &data);
        if (size <= 0 || xml.Read(data, static_cast<size_t>(size), "extension.xml") != 0) return nullptr;
        entry->flags |= ExtensionZipped;
    } else {
        return nullptr;
    }
    return ReadDescription(xml, id, *entry) ? std::move(entry) : nullptr;
}

std::vector<std::string> ListNames(DIR* dir) {
    std::vector<std::string> names;
    // The skipped first characters cover "." and ".." as well as hidden names. readdir promises no
    // order, hence the sort, which goes by bytes: "B" comes before "a".
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.' && e->d_name[0] != '_') names.emplace_back(e->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ListDocument(const char* stylesheet) {
    CXML xml;
    xml.New("1.0", "extensions", stylesheet);
    XmlNode root = xml.goRoot();
    // Categories appear in the order their first extension does: a (video), b (other), c (video)
    // gives video with a and c, then other with b.
    for (const ExtensionEntry* e = GetEngineHost().extensions; e; e = e->next) {
        XmlNode category = root.find_child_by_attribute("category", "id", e->category.c_str());
        if (!category) {
            category = root.append_child("category");
            category.append_attribute("id") = e->category.c_str();
        }
        XmlNode x = category.append_child("extension");
        x.append_attribute("id") = e->id.c_str();
        x.append_attribute("name") = e->name.c_str();
        if (e->width) x.append_attribute("width") = e->width;
        if (e->height) x.append_attribute("height") = e->height;
        if (e->flags & ExtensionResizable) x.append_attribute("resizable") = "true";
        if (e->flags & ExtensionZipped) x.append_attribute("zipped") = "true";
        if (!e->plugin.empty()) x.append_attribute("plugin") = e->plugin.c_str();
    }
    const char* text = nullptr;
    size_t length = xml.Dump(&text, "UTF-8");
    // An empty result tells ServeExtensionsXml to send a bare XML declaration instead.
    return length ? std::string(text, length) : std::string();
}

// Whether the path, every link resolved, lies inside the folder.
bool ResolvesInside(const std::string& path, const std::string& folder, bool wantRegular) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    std::string resolved = real;
    std::free(real);
    struct stat st {};
    if (wantRegular && (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) return false;
    // The slash test keeps out neighbours that share the prefix: for "/srv/ext", "/srv/ext/a"
    // passes, but "/srv/ext2/a" has '2' where the slash must be. The folder itself fails on
    // length.
    return resolved.size() > folder.size() && resolved.compare(0, folder.size(), folder) == 0 &&
           resolved[folder.size()] == '/';
}

// A file of an extension folder: opened, then checked where the open
// descriptor really leads, and handed to the server. 0 when it is not one.
uint32_t ServeFolderFile(HttpRequestParam* p, const std::string& path, const std::string& folder) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then refuses.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    // Resolving the descriptor's link names the file actually opened, even if the path has since
    // come to lead elsewhere.
    const std::string link = "/proc/self/fd/" + FormatInt(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ResolvesInside(link, folder, true)) {
        close(fd);
        return 0;
    }
    // The connection takes over the descriptor here; with kReplyHandlerFile set, ServeFile uses it
    // instead of opening a path.
    p->connection->fd = fd;
    p->contentType = 0;  // the file's extension tells it
    return kReplyHandlerFile;
}

// An entry of an archive in the folder, read into memory. 0 when there is none.
uint32_t ServeArchiveFile(HttpRequestParam* p, const std::string& path, size_t cut, const std::string& folder) {
    // For "/srv/ext/a.7z/img/x.png" cut is 10: the first 13 characters name the archive, and the
    // entry "img/x.png" starts at 14. Only the archive is resolved on disk; the entry name is just
    // compared with the index.
    const std::string archive = path.substr(0, cut + 3);
    if (!p->server || !p->server->archive || !ResolvesInside(archive, folder, true)) return 0;
    const char* entry = path.c_str() + cut + 4;
    const char* data = nullptr;
    int64_t size = ReadArchiveEntry(p->server->archive.get(), archive.c_str(), entry, &data);
    if (size <= 0) return 0;
    const char* dot = std::strrchr(entry, '.');
    // The text is copied because the reader's bytes last only until its next call. A last dot that
    // sits in a folder name, as in "a.b/readme", is no extension and gives the default type.
    return ReplyHeapText(p, std::string(data, static_cast<size_t>(size)),
                         GetContentTypeIndex(dot && !std::strchr(dot, '/') ? dot + 1 : ""));
}

uint32_t ServeExtensionFile(HttpRequestParam* p) {
    const std::string folder = ExtensionsFolder();
    if (folder.empty() || !p->connection) return 0;
    UrlMapping mapping;
    mapping.root = folder;
    // Skips the leading '/', which ServeExtensionsXml has already checked for.
    mapping.url = p->path + 1;
    MapUrlToPath(mapping);
    const std::string& path = mapping.output;
    const char* cut = FindNoCase(path.c_str(), ".7z/");
    if (cut) return ServeArchiveFile(p, path, static_cast<size_t>(cut - path.c_str()), folder);
    return ServeFolderFile(p, path, folder);
}

// The path after the prefix names the list: "/extensions.xml" or ".xml" (the request "/extensions.xml").
bool NamesTheList(const char* path) {
    for (const char* form : {"/extensions.xml", ".xml"}) {
        size_t n = std::strlen(form);
        // The name must end there or at a query: "/extensions.xml?xsl=a" matches,
        // "/extensions.xmlx" does not.
        if (std::strncmp(path, form, n) == 0 && (path[n] == 0 || path[n] == '?')) return true;
    }
    return false;
}

}  // namespace

int LoadExtensionList(const char* folder, ExtensionEntry** head) {
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir || !head) {
        if (dir) closedir(dir);
        return 0;
    }
    const std::vector<std::string> names = ListNames(dir);
    closedir(dir);
    std::unique_ptr<ArchiveReader, void (*)(ArchiveReader*)> reader(NewArchiveReader(), FreeArchiveReader);
    ExtensionEntry* first = nullptr;
    // tail points at the link to fill next, so the first entry needs no special case and name
    // order is kept.
    ExtensionEntry** tail = &first;
    int count = 0;
    for (const std::string& id : names) {
        std::unique_ptr<ExtensionEntry> entry = ReadExtension(folder, id, reader.get());
        if (!entry) continue;
        *tail = entry.release();
        tail = &(*tail)->next;
        ++count;
    }
    // The old entries go only once the new list is complete. Pointers into the old list end here,
    // and the lock below does not cover them.
    FreeExtensionList(head);
    *head = first;
    // Stored with its links resolved, because ResolvesInside compares it with resolved paths.
    if (char* real = realpath(folder, nullptr)) {
        ServedFolder& served = TheServedFolder();
        std::lock_guard<std::mutex> lock(served.mutex);
        served.real = real;
        std::free(real);
    }
    return count;
}

void FreeExtensionList(ExtensionEntry** head) {
    if (!head) return;
    while (ExtensionEntry* entry = *head) {
        *head = entry->next;
        delete entry;
    }
}

uint32_t ServeExtensionsXml(HttpRequestParam* p) {
    // Tested first, because "/extensions.xml" also begins with '/' and would otherwise be looked
    // up as a file.
    if (NamesTheList(p->path)) {
        std::string text = ListDocument(QueryVar(p, "xsl"));
        if (text.empty()) return ReplyText(p, "<?xml version=\"1.0\"?>", kContentTypeXml);
        return ReplyHeapText(p, text, kContentTypeXml);
    }
    // A longer word that merely starts like the prefix leaves no '/' here, and 0 declines it.
    if (p->path[0] != '/') return 0;
    return ServeExtensionFile(p);
}
