/*
 * Loads one section of a language file into a map that answers later lookups without the XML. Load
 * first drops the old contents, then gathers the language names and copies one text per key, so
 * its local document can go when it returns. A pointer GetString takes from the table lasts only
 * until the next Load or Destroy.
 */
#include "kzcommon/string_table.h"

#include "kzcommon/cxml.h"
#include "kzcommon/diagnostics.h"

#include <cstring>

namespace {

const char* TextOf(XmlNode node) {
    for (XmlNode t = node.first_child(); t; t = t.next_sibling())
        if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) return t.value();
    return "";
}

}  // namespace

int CStringTable::Load(const char* file, const char* section, int language, char* list, size_t size) {
    Destroy();
    CXML xml;
    if (xml.Open(file) != 0) return -1;
    XmlNode root = xml.goRoot();

    std::string names;
    int count = 0;
    for (XmlNode l = root.child("language"); l; l = l.next_sibling("language")) {
        ++count;
        if (!names.empty()) names += ';';
        names += l.attribute("name").value();
        // A number past the last language leaves the resource empty, while the texts below fall
        // back to their first entry.
        if (count == (language < 1 ? 1 : language)) resource_ = l.attribute("resource").value();
    }
    if (list && size) {
        std::strncpy(list, names.c_str(), size - 1);
        // strncpy writes no NUL when the names fill the buffer.
        list[size - 1] = '\0';
    }

    XmlNode sec = root.find_child_by_attribute("section", "name", section ? section : "");
    if (!sec) {
        Diagnose("lang: %s has no section \"%s\"", file, section ? section : "");
        return -1;
    }
    int wanted = language < 1 ? 1 : language;
    for (XmlNode s = sec.child("string"); s; s = s.next_sibling("string")) {
        const char* key = s.attribute("key").value();
        if (!*key) continue;
        XmlNode first = s.child("text");
        // Stays the first text unless the loop reaches the wanted one: language 3 with two texts
        // gives the first.
        XmlNode chosen = first;
        int n = 1;
        for (XmlNode t = first; t; t = t.next_sibling("text"), ++n)
            if (n == wanted) {
                chosen = t;
                break;
            }
        // With a repeated key the last entry wins.
        texts_[key] = chosen ? TextOf(chosen) : "";
    }
    return 0;
}

const char* CStringTable::GetString(const char* key, int, const char* fallback) const {
    if (key) {
        auto it = texts_.find(key);
        if (it != texts_.end()) return it->second.c_str();
    }
    return fallback ? fallback : "";
}

void CStringTable::Destroy() {
    texts_.clear();
    resource_.clear();
}
