/*
 * Reads a SOAP 1.1 BabelFish call from a request body, and writes the matching response or fault
 * envelope. Reading parses with libxml2 in a memory parser context that stops at any DOCTYPE. It
 * then walks the Envelope, an optional Header, the Body, the operation element and its two
 * parameters, and each rejection becomes an ESoapFault whose code separates client errors from
 * server errors. Writing wraps fixed envelope text around output from EscapeXmlText. The
 * unique_ptr aliases free the libxml2 context and document on every exit, including throws.
 */
#include "babelfish_service/SoapMessages.h"

#include "babelfish_service/SoapNames.h"
#include "base/Strings.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <memory>
#include <optional>

namespace parlandor::babelfish {
namespace {

// ---- reading -------------------------------------------------------------

struct ParserContextDeleter {
    // These deleters let ParseDocument throw at any check without leaking the parser context or
    // the document.
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Reached through context->_private, so that the SAX callback, which gets only the context, can
// report back.
struct ParseState {
    bool SawDoctype = false;
};

// SOAP messages carry no document type declaration; stopping at one means
// no entity in it is ever declared, let alone expanded.
void StopAtDoctype(void* data, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* context = static_cast<xmlParserCtxt*>(data);
    static_cast<ParseState*>(context->_private)->SawDoctype = true;
    xmlStopParser(context);
}

std::string_view ToView(const xmlChar* text)
{
    // A null pointer becomes an empty view, so a missing name or href compares as "" instead of
    // being dereferenced.
    return text == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(text));
}

std::string ParserReason(xmlParserCtxt* context)
{
    // The trailing newline and spaces are trimmed so the faultstring stays on one line, and the
    // line number is appended when the parser knows it.
    const xmlError& error = context->lastError;
    std::string reason = error.message != nullptr ? error.message : "unknown error";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    if (error.line > 0)
        reason += " (line " + std::to_string(error.line) + ")";
    return reason;
}

Document ParseDocument(std::string_view body)
{
    if (body.empty())
        ThrowClientFault("Request body is empty");
    // xmlCreateMemoryParserCtxt takes an int size, so larger bodies are refused before the
    // narrowing cast.
    if (body.size() > static_cast<std::size_t>(INT32_MAX))
        ThrowClientFault("Text too large");
    ParserContext context(xmlCreateMemoryParserCtxt(body.data(), static_cast<int>(body.size())));
    if (!context)
        ThrowServerFault("Cannot create an XML parser");
    ParseState state;
    context->_private = &state;
    // The handler is replaced after the context exists and before parsing starts, so the first
    // DOCTYPE reaches StopAtDoctype.
    context->sax->internalSubset = StopAtDoctype;
    // NONET refuses network fetches, and NOERROR and NOWARNING keep libxml2 from printing; the
    // error is still kept in lastError for ParserReason.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(context.get());
    // The document is taken over before any check can throw, and the context's pointer is cleared,
    // so the possibly partial tree has exactly one owner.
    Document document(context->myDoc);
    context->myDoc = nullptr;

    // This is checked first so that a stopped parse reports the DOCTYPE, not a generic parse
    // error.
    if (state.SawDoctype)
        ThrowClientFault("Request must not contain a document type declaration");
    if (!context->wellFormed || !document)
        ThrowClientFault("Request is not well-formed XML: " + ParserReason(context.get()));
    // Catches well-formed XML with namespace errors, such as a prefix used without a matching
    // xmlns declaration.
    if (!context->nsWellFormed)
        ThrowClientFault("Request is not namespace-well-formed XML: " + ParserReason(context.get()));
    return document;
}

bool Is(const xmlNode* node, std::string_view namespaceName, std::string_view localName)
{
    // Matches by namespace URI and local name, never by prefix, so any prefix bound to the right
    // namespace works; an element without a namespace never matches.
    return node != nullptr && node->type == XML_ELEMENT_NODE && ToView(node->name) == localName &&
           node->ns != nullptr && ToView(node->ns->href) == namespaceName;
}

// Skips whitespace text, comments and processing instructions between elements.
const xmlNode* FirstElement(const xmlNode* node)
{
    while (node != nullptr && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

const xmlNode* NextElement(const xmlNode* node) { return FirstElement(node->next); }

std::optional<std::string> AttributeValue(const xmlNode* element, std::string_view namespaceName,
                                          std::string_view localName)
{
    for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (ToView(attribute->name) == localName && attribute->ns != nullptr &&
            ToView(attribute->ns->href) == namespaceName) {
            // xmlNodeGetContent gives a newly allocated copy of the attribute's value, which must
            // be released with xmlFree. A null result becomes an empty string through ToView.
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
            std::string result(ToView(value));
            xmlFree(value);
            return result;
        }
    }
    return std::nullopt;
}

// The two true spellings of xsd:boolean; "0", "false" and an absent attribute all count as false.
bool IsTrue(const std::optional<std::string>& value) { return value == "1" || value == "true"; }

void CheckHeaders(const xmlNode* header)
{
    // Only entries whose mustUnderstand is true are refused, and the first one throws; other
    // header entries are ignored.
    for (const xmlNode* entry = FirstElement(header->children); entry != nullptr; entry = NextElement(entry)) {
        if (IsTrue(AttributeValue(entry, SoapEnvelopeNamespace, "mustUnderstand")))
            throw ESoapFault(FaultCode::MustUnderstand,
                             "Header " + std::string(ToView(entry->name)) + " is not understood");
    }
}

const xmlNode* FindBody(const xmlNode* envelope)
{
    // A Header is accepted only as the first element, and Body must follow it directly. Header,
    // Foo, Body gives "no Body". Elements after Body are not examined.
    const xmlNode* child = FirstElement(envelope->children);
    if (Is(child, SoapEnvelopeNamespace, "Header")) {
        CheckHeaders(child);
        child = NextElement(child);
    }
    if (!Is(child, SoapEnvelopeNamespace, "Body"))
        ThrowClientFault("SOAP envelope has no Body");
    return child;
}

std::string ParameterText(const xmlNode* parameter)
{
    std::string name(ToView(parameter->name));
    // xsi:nil is checked before anything else, so a nil parameter yields "" even if it has
    // content.
    if (IsTrue(AttributeValue(parameter, XmlSchemaInstanceNamespace, "nil")))
        return {};
    // A plain href attribute is the reference form of SOAP encoding; only values held inline are
    // taken.
    if (xmlHasNsProp(parameter, BAD_CAST "href", nullptr) != nullptr)
        ThrowClientFault("Parameter " + name + " must hold its value, not a reference");
    if (auto type = AttributeValue(parameter, XmlSchemaInstanceNamespace, "type")) {
        std::string_view qualified(*type);
        // "xsd:string" splits into prefix "xsd" and local "string". An unprefixed "string" is
        // resolved against the default namespace. Either way the prefix must resolve to the XML
        // Schema namespace.
        std::size_t colon = qualified.find(':');
        std::string prefix(colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon));
        std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        const xmlNs* ns = xmlSearchNs(parameter->doc, const_cast<xmlNode*>(parameter),
                                      prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
        if (local != "string" || ns == nullptr || ToView(ns->href) != XmlSchemaNamespace)
            ThrowClientFault("Parameter " + name + " must be of type xsd:string");
    }
    std::string text;
    // Joins direct text and CDATA children, skipping comments and processing instructions:
    // "a<!--x-->b" gives "ab". Child elements and entity references are refused.
    for (const xmlNode* child = parameter->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += ToView(child->content);
        else if (child->type == XML_ELEMENT_NODE || child->type == XML_ENTITY_REF_NODE)
            ThrowClientFault("Parameter " + name + " must be a plain string");
    }
    return text;
}

// ---- writing -------------------------------------------------------------

constexpr std::string_view EnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
    "<SOAP-ENV:Body>";
constexpr std::string_view EnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

} // namespace

BabelFishCall ParseBabelFishRequest(std::string_view body)
{
    Document document = ParseDocument(body);
    const xmlNode* envelope = xmlDocGetRootElement(document.get());
    // The SOAP 1.2 check comes first so such a request gets VersionMismatch rather than a Client
    // fault.
    if (Is(envelope, Soap12EnvelopeNamespace, "Envelope"))
        throw ESoapFault(FaultCode::VersionMismatch, "SOAP 1.2 is not supported: send a SOAP 1.1 envelope");
    if (!Is(envelope, SoapEnvelopeNamespace, "Envelope"))
        ThrowClientFault("Request is not a SOAP 1.1 envelope");

    const xmlNode* operation = FirstElement(FindBody(envelope)->children);
    if (operation == nullptr)
        ThrowClientFault("SOAP Body holds no call");
    // Only the Body's first element is examined; any siblings after it are ignored.
    if (!Is(operation, ServiceNamespace, OperationName)) {
        std::string space = operation->ns != nullptr ? std::string(ToView(operation->ns->href)) : "no namespace";
        ThrowClientFault("Unknown operation: " + std::string(ToView(operation->name)) + " (" + space + ")");
    }

    std::optional<std::string> mode;
    std::optional<std::string> text;
    for (const xmlNode* parameter = FirstElement(operation->children); parameter != nullptr;
         parameter = NextElement(parameter)) {
        std::string_view name = ToView(parameter->name);
        // Parameters are matched by local name only, without checking their namespace, and may
        // come in either order. Unknown or repeated names are refused.
        std::optional<std::string>* slot = name == ModeParameter ? &mode : name == TextParameter ? &text : nullptr;
        if (slot == nullptr)
            ThrowClientFault("Unknown parameter: " + std::string(name));
        if (slot->has_value())
            ThrowClientFault("Parameter given twice: " + std::string(name));
        *slot = ParameterText(parameter);
    }
    if (!mode)
        ThrowClientFault("Missing parameter: " + std::string(ModeParameter));
    if (!text)
        ThrowClientFault("Missing parameter: " + std::string(TextParameter));
    return {std::move(*mode), std::move(*text)};
}

std::string EscapeXmlText(std::string_view text, bool& clean)
{
    clean = true;
    std::string checked;
    // An empty result from non-empty input is taken as invalid UTF-8. Each byte at or above 0x80
    // then becomes '?', so "caf\xE9" becomes "caf?".
    if (!text.empty() && Utf8ToWide(text).empty()) {
        clean = false;  // not UTF-8: keep the ASCII and mark the rest
        for (char c : text)
            checked += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        text = checked;
    }
    std::string escaped;
    // The extra sixteenth of the length leaves room for some entity expansions.
    escaped.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': escaped += "&amp;"; continue;
        case '<': escaped += "&lt;"; continue;
        case '>': escaped += "&gt;"; continue;
        // Sent as a character reference so the receiving parser's line-end normalisation does not
        // turn it into a line feed.
        case '\r': escaped += "&#13;"; continue;
        case '\t':
        case '\n': escaped += static_cast<char>(c); continue;
        default: break;
        }
        // EF BF BE and EF BF BF encode U+FFFE and U+FFFF; the mask 0xFE matches both third bytes.
        // The whole three-byte sequence is replaced by one U+FFFD, and so is every other control
        // byte below 0x20.
        bool nonCharacter = c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;  // U+FFFE, U+FFFF
        if (c < 0x20 || nonCharacter) {
            clean = false;
            escaped += Replacement;
            if (nonCharacter)
                i += 2;
            continue;
        }
        // Quotes are not escaped, so the output is fit only for element content, never for an
        // attribute value.
        escaped += static_cast<char>(c);
    }
    return escaped;
}

std::string BabelFishResponse(std::string_view result)
{
    bool clean = true;
    std::string escaped = EscapeXmlText(result, clean);
    // A translation that needed replacing becomes a Server fault instead of being sent altered.
    if (!clean)
        ThrowServerFault("Translation holds characters XML cannot carry");
    std::string response(EnvelopeStart);
    response += "<NS1:BabelFishResponse xmlns:NS1=\"";
    response += ServiceNamespace;
    response += "\" SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
    response += "<return xsi:type=\"xsd:string\">";
    response += escaped;
    response += "</return></NS1:BabelFishResponse>";
    response += EnvelopeEnd;
    return response;
}

std::string FaultResponse(const ESoapFault& fault)
{
    bool clean = true;
    std::string response(EnvelopeStart);
    response += "<SOAP-ENV:Fault><faultcode>";
    response += FaultCodeName(fault.Code());
    response += "</faultcode><faultstring>";
    // Here clean is not checked: a fault message is sent with its replacements.
    response += EscapeXmlText(fault.Message(), clean);
    response += "</faultstring></SOAP-ENV:Fault>";
    response += EnvelopeEnd;
    return response;
}

} // namespace parlandor::babelfish
