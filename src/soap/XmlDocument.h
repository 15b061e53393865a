#pragma once
// A thin owner layer over libxml2: documents freed by their owner, a parser
// that never reaches outside the bytes it is given, and the few node queries
// the SOAP and WSDL readers share.
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace parlandor::soap::xml {

struct DocDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;
struct CharDeleter {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
using CharPtr = std::unique_ptr<xmlChar, CharDeleter>;

// Parses one whole document. The parser loads no external entity, DTD or
// anything over the network; a document with a DOCTYPE, a namespace error or
// any other error is refused with EDOMParseError, whose message is the reason,
// the line number and the start of the offending line.
DocPtr Parse(std::string_view bytes);

// A new empty document with version "1.0" and no encoding.
DocPtr NewDocument();

xmlNode* DocumentElement(const xmlDoc* doc);

std::string_view LocalName(const xmlNode* node);
std::string_view NamespaceURI(const xmlNode* node);  // empty when unqualified
bool IsElement(const xmlNode* node, std::string_view namespaceURI, std::string_view localName);

// Unqualified attribute (written without a prefix).
std::optional<std::string> Attribute(const xmlNode* node, const char* name);
std::optional<std::string> NsAttribute(const xmlNode* node, const char* name, const char* namespaceURI);

// First child element / next sibling element, or null.
xmlNode* FirstElement(const xmlNode* parent);
xmlNode* NextElement(const xmlNode* node);
// Iteration over the child elements of a node: for (xmlNode* e : Elements(parent)).
class ElementRange {
public:
    class iterator {
    public:
        explicit iterator(xmlNode* node) : FNode(node) {}
        xmlNode* operator*() const { return FNode; }
        iterator& operator++() { FNode = NextElement(FNode); return *this; }
        bool operator==(const iterator& other) const = default;
    private:
        xmlNode* FNode;
    };
    explicit ElementRange(const xmlNode* parent) : FFirst(FirstElement(parent)) {}
    iterator begin() const { return iterator(FFirst); }
    iterator end() const { return iterator(nullptr); }
private:
    xmlNode* FFirst;
};
inline ElementRange Elements(const xmlNode* parent) { return ElementRange(parent); }

// All text below the node, references resolved (UTF-8).
std::string TextContent(const xmlNode* node);
// The node serialised as XML (UTF-8), with no added whitespace.
std::string NodeXml(const xmlNode* node);
// The whole document: an XML declaration with version 1.0 and no encoding,
// then the document element, as UTF-8 without a byte-order mark.
std::string DocumentXml(const xmlDoc* doc);

// UTF-8 text made into a byte string of the ANSI code page, as messages are;
// bytes that are not UTF-8 are kept as they are. At most maxChars characters.
std::string AnsiText(std::string_view utf8, std::size_t maxChars = std::string::npos);

inline const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
inline std::string_view View(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

} // namespace parlandor::soap::xml
