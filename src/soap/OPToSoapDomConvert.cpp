/*
 * Writes the request envelope of one SOAP 1.1 RPC/encoded call and reads the response envelope,
 * using libxml2 through the xml helpers. BuildRequest puts every namespace declaration on the
 * envelope, adds Body, an operation element in the given namespace and one xsd:string-typed child
 * per parameter, then serialises the document into a memory stream. ProcessResponse parses the
 * whole stream, insists on a SOAP Envelope holding one Body, fails on headers marked
 * mustUnderstand, turns a Fault into ERemotableException, and otherwise picks the result element
 * and converts its content to a wide string, following an href to a multi-ref element elsewhere in
 * the document.
 */
#include "OPToSoapDomConvert.h"

#include "SOAPExceptions.h"
#include "XmlDocument.h"

#include <vector>

namespace parlandor::soap {

using xml::X;

namespace {

// The size check skips lowering both strings when lengths differ; the comparison folds ASCII
// letters only.
bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && AsciiLowerCase(a) == AsciiLowerCase(b);
}

// "1" or any casing of "true" count as true; "0", "false", empty and anything else count as false.
bool IsTrueText(std::string_view value)
{
    return value == "1" || SameTextIgnoringCase(value, "true");
}

// Any of ; , / : separates names and empty pieces are dropped. The <= bound lets the piece after
// the last separator be taken: "Result;Return" gives "Result" (end 6), then "Return" (end 13),
// then start 14 ends the loop.
std::vector<std::string_view> SplitNames(std::string_view names)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find_first_of(";,/:", start);
        if (end == std::string_view::npos)
            end = names.size();
        if (end > start)
            result.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Rewinds first, because the stream may already have been written or read; the resize keeps only
// the bytes Read actually returned.
std::string ReadWhole(TStream& stream)
{
    stream.SetPosition(0);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// Headers: none is registered, so one that must be understood fails the call.
void ProcessHeaders(const xmlNode* header)
{
    // Only a mustUnderstand attribute, looked up without a namespace, is checked; headers without
    // it, or with a false value, are ignored.
    for (xmlNode* entry : xml::Elements(header)) {
        std::optional<std::string> mustUnderstand = xml::Attribute(entry, "mustUnderstand");
        if (mustUnderstand && IsTrueText(*mustUnderstand))
            throw ERemotableException(
                FillMessage(SHeaderAttributeError, {xml::AnsiText(xml::LocalName(entry))}),
                SMustUnderstandFaultCode);
    }
}

// Child names are matched case-insensitively and only the first of each kind is kept; a missing
// part becomes an empty string. The faultstring becomes the exception message and the detail
// element is passed on as serialised XML.
[[noreturn]] void RaiseFault(const xmlNode* fault)
{
    const xmlNode* code = nullptr;
    const xmlNode* text = nullptr;
    const xmlNode* actor = nullptr;
    const xmlNode* detail = nullptr;
    for (xmlNode* child : xml::Elements(fault)) {
        std::string name = AsciiLowerCase(xml::LocalName(child));
        const xmlNode** slot = name == "faultcode"     ? &code
                               : name == "faultstring" ? &text
                               : name == "faultactor"  ? &actor
                               : name == "detail"      ? &detail
                                                       : nullptr;
        if (slot && *slot == nullptr)
            *slot = child;
    }
    auto textOf = [](const xmlNode* node) { return node ? xml::AnsiText(xml::TextContent(node)) : std::string(); };
    throw ERemotableException(textOf(text), textOf(code), textOf(actor),
                              detail ? xml::AnsiText(xml::NodeXml(detail)) : std::string());
}

// A lone element child is the result whatever its name. With several, children are scanned in
// document order and the first whose name matches any accepted name wins, so the order of names
// does not rank them: with children "a" and "return", the default list picks "return". No element
// children, or no match, is an error quoting the response XML.
const xmlNode* ChooseResultElement(const xmlNode* response, std::string_view returnNames)
{
    xmlNode* first = xml::FirstElement(response);
    if (first != nullptr && xml::NextElement(first) == nullptr)
        return first;
    std::vector<std::string_view> names = SplitNames(returnNames);
    for (xmlNode* child : xml::Elements(response))
        for (std::string_view name : names)
            if (SameTextIgnoringCase(xml::LocalName(child), name))
                return child;
    throw ESOAPDomConvertError(FillMessage(SMissingSoapReturn, {xml::AnsiText(xml::NodeXml(response))}));
}

// The first element of the document, in document order, with the given id.
const xmlNode* FindById(const xmlDoc* doc, std::string_view id)
{
    // An iterative pre-order walk: descend to the first child if there is one, otherwise climb
    // until a node has a next sibling. An element without an id attribute never equals the wanted
    // id.
    const xmlNode* node = xml::DocumentElement(doc);
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && xml::Attribute(node, "id") == id)
            return node;
        if (node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr)
            node = node->parent == reinterpret_cast<const xmlNode*>(doc) ? nullptr : node->parent;
        if (node != nullptr)
            node = node->next;
    }
    return nullptr;
}

// Either nil or NULL in the XML Schema instance namespace, with a value IsTrueText accepts, marks
// the element as nil.
bool IsNil(const xmlNode* node)
{
    for (const char* name : {"nil", "NULL"}) {
        std::optional<std::string> value = xml::NsAttribute(node, name, SXMLSchemaInstNameSpace);
        if (value && IsTrueText(*value))
            return true;
    }
    return false;
}

bool HoldsOnlyText(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
            return false;
    return true;
}

// For href="#id2" the content comes from the element with id="id2" anywhere in the document; an
// unresolved reference, a nil element or one with no children gives an empty string. Text-only
// content is returned as its text; anything holding elements is returned as the concatenated XML
// of its children, so structured results reach the caller as markup.
WideString ResultText(const xmlDoc* doc, const xmlNode* element)
{
    const xmlNode* node = element;
    if (std::optional<std::string> href = xml::Attribute(element, "href")) {
        std::string_view id = *href;
        if (!id.empty() && id.front() == '#')
            id.remove_prefix(1);
        node = FindById(doc, id);
        if (node == nullptr)
            return {};
    }
    if (IsNil(node) || node->children == nullptr)
        return {};
    std::string text;
    if (HoldsOnlyText(node)) {
        text = xml::TextContent(node);
    } else {
        for (const xmlNode* child = node->children; child; child = child->next)
            text += xml::NodeXml(child);
    }
    return Utf8ToWide(text);
}

} // namespace

TMemoryStream TOPToSoapDomConvert::BuildRequest(const std::string& operationName,
                                                const std::string& namespaceURI,
                                                const std::vector<TParamValue>& params) const
{
    xml::DocPtr doc = xml::NewDocument();
    xmlNode* envelope = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
    xmlDocSetRootElement(doc.get(), envelope);
    // All namespace declarations sit on the envelope so they are in scope for the body, operation
    // and parameter elements.
    xmlNs* envNs = xmlNewNs(envelope, X(SSoapNameSpace), X(SSoapEnvPrefix));
    xmlNs* xsdNs = xmlNewNs(envelope, X(SXMLSchemaNameSpace), X(SXMLSchemaPrefix));
    xmlNs* xsiNs = xmlNewNs(envelope, X(SXMLSchemaInstNameSpace), X(SXMLSchemaInstPrefix));
    xmlNewNs(envelope, X(SSoap11EncodingS5), X(SSoapEncPrefix));
    xmlSetNs(envelope, envNs);

    xmlNode* body = xmlNewChild(envelope, envNs, X("Body"), nullptr);
    // xmlNewChild would give an unqualified child its parent's namespace.
    xmlNode* operation = xmlAddChild(body, xmlNewDocNode(doc.get(), nullptr, X(operationName.c_str()), nullptr));
    if (!namespaceURI.empty()) {
        std::string prefix;
        // Takes the first NS<n> prefix not already in scope at the operation element; with the
        // envelope's prefixes this is normally NS1.
        for (int counter = 1;; ++counter) {
            prefix = "NS" + std::to_string(counter);
            if (xmlSearchNs(doc.get(), operation, X(prefix.c_str())) == nullptr)
                break;
        }
        xmlSetNs(operation, xmlNewNs(operation, X(namespaceURI.c_str()), X(prefix.c_str())));
    }
    // The encodingStyle attribute goes on Body in the envelope namespace.
    xmlNewNsProp(body, envNs, X("encodingStyle"), X(SSoap11EncodingS5));

    // Built from the prefix actually declared, giving "xsd:string" as the xsi:type value of every
    // parameter.
    const std::string stringType = std::string(xml::View(xsdNs->prefix)) + ":string";
    for (const TParamValue& param : params) {
        // Parameter elements are unqualified and appear in the order given; an empty value yields
        // an element with no text child.
        xmlNode* element = xmlAddChild(operation, xmlNewDocNode(doc.get(), nullptr, X(param.Name.c_str()), nullptr));
        xmlNewNsProp(element, xsiNs, X("type"), X(stringType.c_str()));
        if (!param.Value.empty()) {
            std::string value = WideToUtf8(param.Value);
            xmlAddChild(element, xmlNewDocTextLen(doc.get(), X(value.c_str()), static_cast<int>(value.size())));
        }
    }
    return TMemoryStream(xml::DocumentXml(doc.get()));
}

WideString TOPToSoapDomConvert::ProcessResponse(TStream& response, std::string_view returnNames) const
{
    xml::DocPtr doc = xml::Parse(ReadWhole(response));
    const xmlNode* envelope = xml::DocumentElement(doc.get());
    // The root must be Envelope in the SOAP 1.1 namespace; the message names the expected and the
    // found namespace and local name.
    if (!xml::IsElement(envelope, SSoapNameSpace, "Envelope"))
        throw ESOAPDomConvertError(FillMessage(
            SWrongDocElem, {SSoapNameSpace, "Envelope", xml::AnsiText(xml::NamespaceURI(envelope)),
                            xml::AnsiText(xml::LocalName(envelope))}));
    // An envelope with no child nodes at all is rejected before its children are scanned.
    if (envelope->children == nullptr)
        throw ESOAPDomConvertError(SInvalidResponse);

    const xmlNode* header = nullptr;
    const xmlNode* body = nullptr;
    // Header and Body are matched by local name only and other children are ignored; a second
    // Header or Body is rejected. A header is checked as soon as it is met, so a mustUnderstand
    // failure is raised before the body is looked at.
    for (xmlNode* child : xml::Elements(envelope)) {
        std::string_view name = xml::LocalName(child);
        if (name == "Header") {
            if (header != nullptr)
                throw ESOAPDomConvertError(SInvalidResponse);
            header = child;
            ProcessHeaders(header);
        } else if (name == "Body") {
            if (body != nullptr)
                throw ESOAPDomConvertError(SInvalidResponse);
            body = child;
        }
    }
    // An envelope without a body carries no answer at all.
    if (body == nullptr)
        throw ESOAPDomConvertError(SInvalidResponse);

    // Only the first element child of Body counts; an empty Body gives an empty result rather than
    // an error.
    const xmlNode* responseElement = xml::FirstElement(body);
    if (responseElement == nullptr)
        return {};
    // A fault is recognised by local name alone; RaiseFault always throws.
    if (xml::LocalName(responseElement) == "Fault")
        RaiseFault(responseElement);
    return ResultText(doc.get(), ChooseResultElement(responseElement, returnNames));
}

} // namespace parlandor::soap
