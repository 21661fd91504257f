/*
 * Keeps a pugixml document together with a cursor on one of its elements. Loading or building a
 * document puts the cursor on the root; the go and find methods move it only when they reach a
 * target, and the getters and adders start from it. Text is parsed as UTF-8 after any conversion,
 * and converted again on output if another encoding is asked for. If a parse fails and the caller
 * supplied an XmlDamage, the partial tree is kept and the elements left open are listed there.
 * Loading, building, clearing and output hold the recursive mutex; the cursor methods here do not
 * take it.
 */
#include "kzcommon/cxml.h"

#include "kzcommon/charset.h"
#include "kzcommon/diagnostics.h"
#include "kzcommon/xml_text.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <string_view>
#include <vector>

namespace {

// The encoding named by an XML declaration, or "" when there is none.
std::string DeclaredEncoding(std::string_view text) {
    // The declaration must start at the first byte. With a byte order mark or white space before
    // it, the text counts as having none and is read as UTF-8.
    if (text.substr(0, 5) != "<?xml") return std::string();
    size_t end = text.find("?>");
    std::string_view decl = text.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return std::string();
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return std::string();
    // The value ends at the same kind of quote that opened it, so both quoting styles work.
    size_t q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos) return std::string();
    return std::string(decl.substr(q + 1, q2 - q - 1));
}

bool IsUtf8Family(const std::string& encoding) {
    return encoding.empty() || SameEncoding(encoding.c_str(), "UTF-8");
}

// A null or empty name or attribute places no condition. With an attribute given, a null value
// only asks that it exists, while "" asks for an empty value.
bool Matches(XmlNode node, const char* name, const char* attribute, const char* value) {
    if (name && *name && std::strcmp(node.name(), name) != 0) return false;
    if (attribute && *attribute) {
        pugi::xml_attribute a = node.attribute(attribute);
        if (!a) return false;
        if (value && std::strcmp(a.value(), value) != 0) return false;
    }
    return true;
}

// Skips text, comments and processing instructions. An empty node has no children in pugixml, so
// callers may pass an empty cursor and get an empty node back.
XmlNode FirstElement(XmlNode parent) {
    for (XmlNode n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return XmlNode();
}

XmlNode NextElement(XmlNode node) {
    for (XmlNode n = node.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return XmlNode();
}

// One step of a key path: a name with an optional [n] or [@attr="v"].
struct PathStep {
    std::string name;
    // Counts from 1 among the children of the same name; not used when the step has an attribute.
    int index = 1;
    std::string attribute;
    std::string value;
};

bool ParseStep(std::string_view text, PathStep& step) {
    size_t bracket = text.find('[');
    step.name = std::string(text.substr(0, bracket));
    if (step.name.empty()) return false;
    if (bracket == std::string_view::npos) return true;
    if (text.back() != ']') return false;
    // Drops both brackets: for item[3] the bracket is at 4 and the size is 7, so one character
    // from position 5 remains, "3".
    std::string_view inner = text.substr(bracket + 1, text.size() - bracket - 2);
    if (!inner.empty() && inner[0] == '@') {
        size_t eq = inner.find('=');
        if (eq == std::string_view::npos || eq + 2 > inner.size()) return false;
        step.attribute = std::string(inner.substr(1, eq - 1));
        std::string_view v = inner.substr(eq + 1);
        // The value needs matching quotes at both ends; a lone quote is too short and makes the
        // step invalid.
        if (v.size() < 2 || (v[0] != '"' && v[0] != '\'') || v.back() != v[0]) return false;
        step.value = std::string(v.substr(1, v.size() - 2));
        return !step.attribute.empty();
    }
    int n = 0;
    auto [ptr, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), n);
    // The number must fill the brackets and be at least 1, so [], [0] and [2x] are all refused.
    if (ec != std::errc() || ptr != inner.data() + inner.size() || n < 1) return false;
    step.index = n;
    return true;
}

// Splits at '/' outside brackets and quotes, so values may hold slashes.
bool SplitPath(std::string_view path, std::vector<PathStep>& steps) {
    size_t start = 0;
    char quote = 0;
    bool inBracket = false;
    for (size_t i = 0; i <= path.size(); ++i) {
        // Acts as if a slash followed the path, so the last step is closed by the same branch as
        // the others.
        char c = i < path.size() ? path[i] : '/';
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (inBracket && (c == '"' || c == '\'')) quote = c;
        else if (c == '[') inBracket = true;
        else if (c == ']') inBracket = false;
        else if (c == '/' && !inBracket) {
            // Empty steps are dropped: "/a//b/" gives a and b.
            if (i > start) {
                PathStep step;
                if (!ParseStep(path.substr(start, i - start), step)) return false;
                steps.push_back(std::move(step));
            }
            start = i + 1;
        }
    }
    // A quote or bracket still open has swallowed the rest of the path, so the result is refused
    // even if earlier steps were stored.
    return !quote && !inBracket;
}

XmlNode FindStep(XmlNode parent, const PathStep& step) {
    int seen = 0;
    for (XmlNode n = FirstElement(parent); n; n = NextElement(n)) {
        if (!Matches(n, step.name.c_str(), step.attribute.empty() ? nullptr : step.attribute.c_str(),
                     step.value.c_str()))
            continue;
        // An attribute step takes the first match; otherwise matches are counted until the wanted
        // index is reached.
        if (!step.attribute.empty() || ++seen == step.index) return n;
    }
    return XmlNode();
}

// Called only after FindStep found nothing. An attribute step gets one new element carrying that
// attribute, so the same path finds it next time.
XmlNode CreateStep(XmlNode parent, const PathStep& step) {
    if (!step.attribute.empty()) {
        XmlNode n = parent.append_child(step.name.c_str());
        n.append_attribute(step.attribute.c_str()) = step.value.c_str();
        return n;
    }
    int have = 0;
    for (XmlNode n = FirstElement(parent); n; n = NextElement(n))
        if (step.name == n.name()) ++have;
    XmlNode last;
    // Fills up to the index: with one item present, item[3] appends two and answers the second.
    // FindStep's failure means there are fewer than index, so at least one is added.
    for (; have < step.index; ++have) last = parent.append_child(step.name.c_str());
    return last;
}

// pugixml drops the declaration by default; it is kept so that Dump can update its encoding
// instead of adding another.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration;

XmlNode LastElement(XmlNode parent) {
    for (XmlNode n = parent.last_child(); n; n = n.previous_sibling())
        if (n.type() == pugi::node_element) return n;
    return XmlNode();
}

// Whether the element at that depth of the chain of last elements was read to its
// end: the text up to the last '>' before the fault, closed with end tags for its
// ancestors, must parse strictly and hold the same element at that depth. Were the
// element still open there, one end tag would be missing.
bool EndedBeforeFault(const std::vector<XmlNode>& chain, size_t depth, std::string_view parsed) {
    // Take an a holding a finished b, with the text breaking off after b. For b the probe adds the
    // end tag of a and parses, so b had ended. For a, at depth 0, nothing is added and the parse
    // fails, so a was still open.
    ptrdiff_t start = chain[depth].offset_debug();
    size_t close = parsed.rfind('>');
    // If the last '>' lies before the element's start, its own start tag was never finished, so it
    // counts as open.
    if (start < 0 || close == std::string_view::npos || close < static_cast<size_t>(start)) return false;
    std::string probe(parsed.substr(0, close + 1));
    for (size_t i = depth; i-- > 0;) probe += std::string("</") + chain[i].name() + ">";
    pugi::xml_document check;
    if (!check.load_buffer(probe.data(), probe.size(), kParseFlags, pugi::encoding_utf8)) return false;
    XmlNode same = check.document_element();
    for (size_t i = 0; i < depth && same; ++i) same = LastElement(same);
    // The probe is a prefix of the same text, so the same element has the same offset in both
    // documents. A different offset means another element sits at that depth.
    return same && same.offset_debug() == start;
}

// The elements a failed parse left open. Parsing appends at the end, so they are
// the outer part of the chain of last elements: an element ends before its parent does.
std::vector<XmlNode> CutOffElements(const pugi::xml_document& doc, std::string_view text, size_t fault) {
    std::vector<XmlNode> chain;
    for (XmlNode n = doc.document_element(); n; n = LastElement(n)) chain.push_back(n);
    std::string_view parsed = text.substr(0, std::min(text.size(), fault + 1));
    // Goes from the root inward and stops at the first element that had ended, since everything
    // inside it had ended too. Each check parses the text again, so the cost grows with the depth
    // of the chain.
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        if (EndedBeforeFault(chain, depth, parsed)) {
            chain.resize(depth);
            break;
        }
    }
    return chain;
}

// Collects the output in memory; pugixml may call write several times for one save, so each piece
// is appended.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

// Compares node handles, not content, so the element must come from the document whose parse
// filled the list, while that document is still loaded.
bool XmlDamage::IsCutOff(XmlNode element) const {
    return std::find(cutOff.begin(), cutOff.end(), element) != cutOff.end();
}

// The cursor refers to memory owned by the document, so it must be reset along with it. Text
// handed out by Dump ends here as well.
void CXML::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    doc_.reset();
    cursor_ = XmlNode();
    dump_.clear();
}

// Open and Read call this with the mutex held. An encoding passed in takes precedence over the
// declared one. A successful parse does not touch damage, so the caller must pass it in its
// initial state.
int CXML::Parse(const char* text, size_t length, const char* name, const char* encoding, XmlDamage* damage) {
    std::string_view view(text, length);
    std::string declared = encoding ? std::string(encoding) : DeclaredEncoding(view);
    std::string converted;
    if (!IsUtf8Family(declared)) {
        if (!ConvertText("UTF-8", declared.c_str(), text, length, converted)) {
            Diagnose("xml: %s: cannot convert from %s", name ? name : "document", declared.c_str());
            if (damage) damage->damaged = true;
            // Returns before the reset, so a failed conversion leaves the previous document and
            // cursor in place.
            return -1;
        }
        view = converted;
    }
    doc_.reset();
    cursor_ = XmlNode();
    // The encoding is forced because converted text still carries its old declaration. load_buffer
    // copies its input, so the converted string may go away afterwards.
    pugi::xml_parse_result result = doc_.load_buffer(view.data(), view.size(), kParseFlags, pugi::encoding_utf8);
    if (!result || !doc_.document_element()) {
        Diagnose("xml: %s: %s at offset %lld", name ? name : "document",
                 result ? "no root element" : result.description(),
                 static_cast<long long>(result.offset));
        if (damage) {
            damage->damaged = true;
            if (doc_.document_element()) {
                damage->cutOff = CutOffElements(doc_, view, static_cast<size_t>(result.offset));
                cursor_ = doc_.document_element();
                // A partial tree also answers 0, so a caller that passes damage must check its
                // damaged flag as well as the result.
                return 0;
            }
        }
        doc_.reset();
        return -1;
    }
    cursor_ = doc_.document_element();
    return 0;
}

int CXML::Open(const char* path, XmlDamage* damage) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string text;
    if (!path || LoadTextFile(path, text) < 0) {
        Diagnose("xml: cannot read %s", path ? path : "(null)");
        // An unreadable file empties the document, whereas Read with null text leaves the old one
        // as it was.
        doc_.reset();
        cursor_ = XmlNode();
        return -1;
    }
    return Parse(text.data(), text.size(), path, nullptr, damage);
}

int CXML::Read(const char* text, size_t length, const char* name, const char* encoding) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!text) return -1;
    if (length == 0) length = std::strlen(text);
    return Parse(text, length, name, encoding, nullptr);
}

int CXML::New(const char* version, const char* rootName, const char* stylesheet) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    doc_.reset();
    // The order of the appends is the order in the output: declaration, stylesheet instruction,
    // then the root.
    XmlNode decl = doc_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = version && *version ? version : "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    if (stylesheet && *stylesheet) {
        XmlNode pi = doc_.append_child(pugi::node_pi);
        pi.set_name("xml-stylesheet");
        // The name often comes from a query: escaped, it cannot end the instruction or add markup.
        std::string v = std::string("type=\"text/xsl\" href=\"") + XmlEscape(stylesheet) + "\"";
        pi.set_value(v.c_str());
    }
    cursor_ = doc_.append_child(rootName && *rootName ? rootName : "root");
    return 0;
}

// The text belongs to this object and stays valid until the next successful Dump or Clear. Without
// a root element the result is 0 and out is null.
size_t CXML::Dump(const char** out, const char* encoding) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (out) *out = nullptr;
    if (!doc_.document_element()) return 0;
    XmlNode decl = doc_.first_child();
    if (decl.type() != pugi::node_declaration) {
        decl = doc_.prepend_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
    }
    if (!decl.attribute("encoding")) decl.append_attribute("encoding");
    // This changes the document itself, so the declaration keeps the encoding of the latest call.
    decl.attribute("encoding") = encoding && *encoding ? encoding : "UTF-8";
    StringWriter writer;
    doc_.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    if (encoding && !IsUtf8Family(encoding)) {
        std::string converted;
        // If the conversion fails, out is still null and dump_ keeps its previous text; Save turns
        // the 0 into -1.
        if (!ConvertText(encoding, "UTF-8", writer.text.data(), writer.text.size(), converted)) return 0;
        writer.text.swap(converted);
    }
    dump_.swap(writer.text);
    if (out) *out = dump_.c_str();
    return dump_.size();
}

// Calls Dump with the lock already held, which needs a recursive mutex, and keeps holding it while
// writing because text points into dump_.
int CXML::Save(const char* path, const char* encoding) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const char* text = nullptr;
    size_t length = Dump(&text, encoding);
    if (!length || !path) return -1;
    return SaveTextFile(path, std::string_view(text, length));
}

// An empty target leaves the cursor where it was, so callers must test the returned node to know
// whether the move happened.
XmlNode CXML::Move(XmlNode to) {
    if (to) cursor_ = to;
    return to;
}

XmlNode CXML::goRoot() { return Move(doc_.document_element()); }

// Goes to the first element among the cursor's siblings, which may be the cursor itself.
XmlNode CXML::goFirst() {
    if (!cursor_) return XmlNode();
    return Move(FirstElement(cursor_.parent()));
}

XmlNode CXML::goChild(const char* name) {
    for (XmlNode n = FirstElement(cursor_); n; n = NextElement(n))
        if (Matches(n, name, nullptr, nullptr)) return Move(n);
    return XmlNode();
}

// Searches only after the cursor. When no match is left the cursor stays on the last one, so a
// loop must end on the empty result.
XmlNode CXML::goNext(const char* name) {
    for (XmlNode n = NextElement(cursor_); n; n = NextElement(n))
        if (Matches(n, name, nullptr, nullptr)) return Move(n);
    return XmlNode();
}

XmlNode CXML::goParent() {
    XmlNode p = cursor_.parent();
    // The root's parent is the document node, not an element, so the cursor cannot climb above the
    // root.
    if (!p || p.type() != pugi::node_element) return XmlNode();
    return Move(p);
}

// Starts from the first sibling, so it can go backwards or match the current element. To visit all
// matches, begin here and continue with findNextNode.
XmlNode CXML::findNode(const char* name, const char* attribute, const char* value) {
    if (!cursor_) return XmlNode();
    for (XmlNode n = FirstElement(cursor_.parent()); n; n = NextElement(n))
        if (Matches(n, name, attribute, value)) return Move(n);
    return XmlNode();
}

XmlNode CXML::findChildNode(const char* name, const char* attribute, const char* value) {
    for (XmlNode n = FirstElement(cursor_); n; n = NextElement(n))
        if (Matches(n, name, attribute, value)) return Move(n);
    return XmlNode();
}

XmlNode CXML::findNextNode(const char* name, const char* attribute, const char* value) {
    for (XmlNode n = NextElement(cursor_); n; n = NextElement(n))
        if (Matches(n, name, attribute, value)) return Move(n);
    return XmlNode();
}

XmlNode CXML::goToKey(const char* path, bool create) {
    if (!path || !doc_.document_element()) return XmlNode();
    std::vector<PathStep> steps;
    if (!SplitPath(path, steps)) {
        Diagnose("xml: bad path \"%s\"", path);
        return XmlNode();
    }
    // Without a leading slash the path starts at the children of the cursor.
    XmlNode at = cursor_;
    size_t i = 0;
    if (path[0] == '/') {
        // An absolute path may name the root itself, or start below it.
        XmlNode root = doc_.document_element();
        at = root;
        // With a root named config, "/config/net" and "/net" both lead to its child net. A path of
        // "/" alone gives the root.
        if (!steps.empty() && FindStep(doc_, steps[0]) == root) i = 1;
    }
    for (; i < steps.size(); ++i) {
        XmlNode next = FindStep(at, steps[i]);
        if (!next) {
            // The cursor has not moved yet, so a failed search leaves it alone. With create set,
            // each missing level is added and the walk goes on inside it.
            if (!create) return XmlNode();
            next = CreateStep(at, steps[i]);
        }
        at = next;
    }
    return Move(at);
}

const char* CXML::getNodeName() const { return cursor_ ? cursor_.name() : nullptr; }

// Answers the first text or CDATA directly under the element, not text inside its child elements;
// null when there is none. The pointer refers to the document's own memory.
const char* CXML::getNodeValue() const {
    if (!cursor_) return nullptr;
    for (XmlNode n = cursor_.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return n.value();
    return nullptr;
}

int CXML::getNodeValueInt(int fallback) const {
    const char* v = getNodeValue();
    return v ? ParseLeadingInt(v, fallback) : fallback;
}

const char* CXML::getNodeValueByName(const char* childName) const {
    for (XmlNode n = FirstElement(cursor_); n; n = NextElement(n)) {
        if (!Matches(n, childName, nullptr, nullptr)) continue;
        for (XmlNode t = n.first_child(); t; t = t.next_sibling())
            if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) return t.value();
        // Only the first child of that name counts: if it has no text, later ones are not tried.
        return nullptr;
    }
    return nullptr;
}

const char* CXML::getAttribute(const char* name, const char* fallback, XmlNode element) const {
    pugi::xml_attribute a = current(element).attribute(name ? name : "");
    // The fallback is only for a missing attribute; one that is present but empty gives "".
    return a ? a.value() : fallback;
}

int CXML::getAttributeInt(const char* name, int fallback, XmlNode element) const {
    const char* v = getAttribute(name, nullptr, element);
    return v ? ParseLeadingInt(v, fallback) : fallback;
}

double CXML::getAttributeFloat(const char* name, double fallback, XmlNode element) const {
    const char* v = getAttribute(name, nullptr, element);
    return v ? ParseLeadingDouble(v, fallback) : fallback;
}

// A null or empty name counts all child elements.
int CXML::getChildCount(const char* name) const {
    int count = 0;
    for (XmlNode n = FirstElement(cursor_); n; n = NextElement(n))
        if (Matches(n, name, nullptr, nullptr)) ++count;
    return count;
}

bool CXML::isMatched(const char* name) const {
    return cursor_ && name && std::strcmp(cursor_.name(), name) == 0;
}

bool CXML::isAttrMatched(const char* name, const char* value) const {
    // A null value is turned into "", so it asks for an empty attribute, while in the find methods
    // null accepts any value.
    return cursor_ && Matches(cursor_, nullptr, name, value ? value : "");
}

// Moves the cursor into the new element, so further calls build inside it; goParent leads back
// out.
XmlNode CXML::addChild(const char* name) {
    if (!cursor_ || !name) return XmlNode();
    return Move(cursor_.append_child(name));
}

XmlNode CXML::addChild(const char* name, const char* text) {
    if (!cursor_ || !name) return XmlNode();
    XmlNode n = cursor_.append_child(name);
    if (text) n.text().set(text);
    // The cursor stays on the parent, so several children with text can be added one after
    // another.
    return n;
}

XmlNode CXML::addChild(const char* name, int value) {
    // The temporary string lives until the call returns, and pugixml copies the text into the
    // document.
    return addChild(name, FormatInt(value).c_str());
}

XmlNode CXML::addChild(const char* name, double value) {
    return addChild(name, FormatDouble(value).c_str());
}

// Appends without looking for an attribute of the same name; setAttribute reuses an existing one.
bool CXML::addAttribute(const char* name, const char* value) {
    if (!cursor_ || !name) return false;
    return cursor_.append_attribute(name).set_value(value ? value : "");
}

bool CXML::setAttribute(const char* name, const char* value) {
    if (!cursor_ || !name) return false;
    pugi::xml_attribute a = cursor_.attribute(name);
    if (!a) a = cursor_.append_attribute(name);
    return a.set_value(value ? value : "");
}

bool CXML::setNodeValue(const char* text) {
    if (!cursor_) return false;
    // Replaces the first text directly under the element, or adds one if there is none; child
    // elements stay.
    return cursor_.text().set(text ? text : "");
}
