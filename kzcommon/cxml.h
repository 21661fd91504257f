// CXML: an XML document with one cursor and a recursive lock, on pugixml.
// Moves return the new element, or a null element leaving the cursor where it was.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

using XmlNode = pugi::xml_node;

// What a damaged document still holds, for the readers that keep what they can.
struct XmlDamage {
    bool damaged = false;  // the text was read but does not parse to its end
    // The elements whose end was never reached: the root first, then each the
    // last element of the one before. Their own texts and values may be cut short.
    std::vector<XmlNode> cutOff;

    bool IsCutOff(XmlNode element) const;
};

class CXML {
public:
    CXML() = default;
    CXML(const CXML&) = delete;
    CXML& operator=(const CXML&) = delete;

    // Parsing: 0 when parsed, the cursor on the root element. Given a damage
    // record, a text that breaks off keeps what was parsed before the fault and
    // gives 0 too when its root element was read; the record tells what is missing.
    int Open(const char* path, XmlDamage* damage = nullptr);
    // length 0 reads up to the NUL; name only labels log lines; encoding null
    // means the document's own declaration (UTF-8 when it has none).
    int Read(const char* text, size_t length = 0, const char* name = nullptr,
             const char* encoding = nullptr);
    int New(const char* version, const char* rootName, const char* stylesheet = nullptr);
    void Clear();
    // Saving: 0 when written. The file is replaced atomically.
    int Save(const char* path, const char* encoding = nullptr);
    // The document as text, owned by this object until the next Dump; 0 on failure.
    size_t Dump(const char** out, const char* encoding = nullptr);

    // Moves.
    XmlNode goRoot();
    XmlNode goFirst();
    XmlNode goChild(const char* name = nullptr);
    XmlNode goNext(const char* name = nullptr);
    XmlNode goParent();
    XmlNode findNode(const char* name, const char* attribute = nullptr, const char* value = nullptr);
    XmlNode findChildNode(const char* name, const char* attribute = nullptr, const char* value = nullptr);
    XmlNode findNextNode(const char* name, const char* attribute = nullptr, const char* value = nullptr);
    // Path of element names split by '/': "a/b[2]/c[@id=\"x\"]". A leading '/'
    // starts at the root (whose own name may lead the path); create makes what is missing.
    XmlNode goToKey(const char* path, bool create = false);

    XmlNode getCurrent() const { return cursor_; }
    void setCurrent(XmlNode node) { cursor_ = node; }
    bool isOpen() const { return bool(doc_.document_element()); }

    // Reads at the cursor.
    const char* getNodeName() const;
    const char* getNodeValue() const;  // text, or null when the element has none
    int getNodeValueInt(int fallback = 0) const;
    const char* getNodeValueByName(const char* childName) const;
    const char* getAttribute(const char* name, const char* fallback = nullptr, XmlNode element = XmlNode()) const;
    int getAttributeInt(const char* name, int fallback = 0, XmlNode element = XmlNode()) const;
    double getAttributeFloat(const char* name, double fallback = 0.0, XmlNode element = XmlNode()) const;
    int getChildCount(const char* name = nullptr) const;
    bool isMatched(const char* name) const;
    bool isAttrMatched(const char* name, const char* value) const;

    // Writes at the cursor.
    XmlNode addChild(const char* name);                   // moves into it
    XmlNode addChild(const char* name, const char* text); // leaf; the cursor stays
    XmlNode addChild(const char* name, int value);
    XmlNode addChild(const char* name, double value);
    bool addAttribute(const char* name, const char* value);
    bool setAttribute(const char* name, const char* value);
    bool setNodeValue(const char* text);

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    std::recursive_mutex& mutex() { return mutex_; }

private:
    int Parse(const char* text, size_t length, const char* name, const char* encoding, XmlDamage* damage);
    XmlNode Move(XmlNode to);
    XmlNode current(XmlNode element) const { return element ? element : cursor_; }

    pugi::xml_document doc_;
    XmlNode cursor_;
    std::string dump_;
    std::recursive_mutex mutex_;
};

// Holds a document's lock for a scope.
class CXMLLock {
public:
    explicit CXMLLock(CXML& xml) : lock_(xml.mutex()) {}
private:
    std::lock_guard<std::recursive_mutex> lock_;
};
