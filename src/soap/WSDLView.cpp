/*
 * Loads a WSDL document, from an HTTP location through the caller's fetcher or else from a file,
 * and answers the questions a client needs: which service, port and binding to use, and an
 * operation's SOAP action, body namespace and endpoint address. TWSDLView loads the root document
 * once and caches it; each query walks the root and then its imports depth first through
 * ForEachDocument, and a visitor returning true stops the walk. Names in attributes and from the
 * user are resolved as prefixed names and compared with TWSDLName::Matches. A service or port is
 * chosen automatically only when exactly one candidate exists, and SetLocation drops the cache and
 * both choices.
 */
#include "WSDLView.h"

#include "SOAPConst.h"
#include "base/Exception.h"
#include "base/Strings.h"

#include <libxml/uri.h>

#include <set>
#include <vector>

namespace parlandor::soap {

using xml::X;

namespace {

// Strips leading and trailing bytes up to and including space, so control characters go too; bytes
// above 0x7F are kept.
std::string Trim(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// Reads 64 KiB chunks until Read returns 0; an empty file yields an empty string, which LoadWSDL
// rejects.
std::string ReadFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::OpenRead);
    std::string bytes;
    char buffer[65536];
    while (std::size_t count = file.Read(buffer, sizeof buffer))
        bytes.append(buffer, count);
    return bytes;
}

// An import's location relative to the document that names it.
std::string ResolveImportLocation(const std::string& base, const std::string& location)
{
    if (IsHttpLocation(location) || location.starts_with('/'))
        return location;
    if (IsHttpLocation(base)) {
        xml::CharPtr uri(xmlBuildURI(X(location.c_str()), X(base.c_str())));
        return uri ? std::string(xml::View(uri.get())) : location;
    }
    std::size_t slash = base.rfind('/');
    return slash == std::string::npos ? location : base.substr(0, slash + 1) + location;
}

// An unprefixed name takes the document's targetNamespace. A prefixed one resolves its prefix at
// the context element: "tns:Svc" under xmlns:tns="urn:s" gives prefix tns, local name Svc,
// namespace urn:s. An undeclared prefix leaves Resolved false, so the name matches only by
// identical prefix text.
TWSDLName ResolveName(const TWSDLItems& items, const xmlNode* context, std::string_view value)
{
    TWSDLName name;
    std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        name.LocalName = value;
        name.Namespace = items.TargetNamespace();
        name.Resolved = true;
        return name;
    }
    name.Prefix = value.substr(0, colon);
    name.LocalName = value.substr(colon + 1);
    if (xmlNs* ns = xmlSearchNs(context->doc, const_cast<xmlNode*>(context), X(name.Prefix.c_str()))) {
        name.Namespace = xml::View(ns->href);
        name.Resolved = true;
    }
    return name;
}

// The name attribute of an element, if it has one.
std::optional<TWSDLName> ElementName(const TWSDLItems& items, const xmlNode* element)
{
    std::optional<std::string> name = xml::Attribute(element, "name");
    if (!name)
        return std::nullopt;
    return ResolveName(items, element, *name);
}

bool IsNamed(const TWSDLItems& items, const xmlNode* element, const TWSDLName& wanted)
{
    std::optional<TWSDLName> name = ElementName(items, element);
    return name && name->Matches(wanted);
}

// The top-level WSDL elements of a document with the given local name.
std::vector<const xmlNode*> Definitions(const TWSDLItems& items, std::string_view localName)
{
    std::vector<const xmlNode*> result;
    for (xmlNode* child : xml::Elements(items.Definitions()))
        if (xml::IsElement(child, SWSDLNameSpace, localName))
            result.push_back(child);
    return result;
}

const xmlNode* Child(const xmlNode* parent, const char* namespaceURI, std::string_view localName)
{
    for (xmlNode* child : xml::Elements(parent))
        if (xml::IsElement(child, namespaceURI, localName))
            return child;
    return nullptr;
}

// The document itself is visited before its imports, and each import's whole subtree before the
// next import. Imports with a missing or blank location are skipped; a load failure propagates as
// the exception from LoadWSDL.
bool VisitWithImports(const TWSDLItems& items, const TWSDLFetcher& fetch,
                      const std::function<bool(const TWSDLItems&)>& visit, std::set<std::string>& seen)
{
    if (visit(items))
        return true;
    for (const xmlNode* import : Definitions(items, "import")) {
        std::optional<std::string> location = xml::Attribute(import, "location");
        if (!location || Trim(*location).empty())
            continue;
        std::string resolved = ResolveImportLocation(items.Location(), Trim(*location));
        // A document reached again (imports that import each other) is not searched twice.
        if (!seen.insert(resolved).second)
            continue;
        TWSDLItems imported = LoadWSDL(resolved, fetch);
        if (VisitWithImports(imported, fetch, visit, seen))
            return true;
    }
    return false;
}

} // namespace

bool IsHttpLocation(std::string_view location)
{
    std::string head = AsciiLowerCase(location.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

// The targetNamespace is read once; a document without a definitions element or without the
// attribute leaves it empty.
TWSDLItems::TWSDLItems(std::string location, xml::DocPtr document)
    : FLocation(std::move(location)), FDocument(std::move(document))
{
    if (const xmlNode* definitions = Definitions())
        FTargetNamespace = xml::Attribute(definitions, "targetNamespace").value_or(std::string());
}

// The location is trimmed and stored trimmed; an empty body is an error. Any failure is rethrown
// as a plain Exception whose message holds the location as passed in and the original message, so
// the original exception type is not kept.
TWSDLItems LoadWSDL(const std::string& location, const TWSDLFetcher& fetch)
{
    try {
        std::string trimmed = Trim(location);
        std::string body;
        if (IsHttpLocation(trimmed)) {
            TMemoryStream stream;
            fetch(trimmed, stream);
            body = stream.TakeData();
        } else {
            body = ReadFile(trimmed);
        }
        if (body.empty())
            throw Exception(SEmptyWSDL);
        return TWSDLItems(trimmed, xml::Parse(body));
    } catch (const Exception& e) {
        throw Exception(FillMessage(SWSDLLoadError, {location, e.Message()}));
    } catch (const std::exception& e) {
        throw Exception(FillMessage(SWSDLLoadError, {location, e.what()}));
    }
}

bool TWSDLName::Matches(const TWSDLName& other) const
{
    if (LocalName != other.LocalName)
        return false;
    return Prefix == other.Prefix || (Resolved && other.Resolved && Namespace == other.Namespace);
}

TWSDLView::TWSDLView(TWSDLFetcher fetch) : FFetch(std::move(fetch)) {}

// Clearing the documents and the choices makes the next query reload the WSDL and choose service
// and port again.
void TWSDLView::SetLocation(const std::string& location)
{
    FLocation = location;
    FItems.reset();
    FService.clear();
    FPort.clear();
}

// Loads only while nothing is cached; a failed load leaves FItems empty, so the next call tries
// again.
void TWSDLView::Load()
{
    if (!FItems)
        FItems.emplace(LoadWSDL(FLocation, FFetch));
}

bool TWSDLView::ForEachDocument(const std::function<bool(const TWSDLItems&)>& visit)
{
    Load();
    // Seeding the set with the root location keeps an import that points back at the root from
    // loading it again. Imports themselves are loaded afresh on every call.
    std::set<std::string> seen{FItems->Location()};
    return VisitWithImports(*FItems, FFetch, visit, seen);
}

// User-given names are resolved against the root document's definitions element, so a prefix must
// be declared there; FItems must already be loaded.
TWSDLName TWSDLView::UserName(const std::string& name) const
{
    return ResolveName(*FItems, FItems->Definitions(), name);
}

// A service is taken only when all documents together name exactly one; a port only when the
// matching services hold exactly one port whose binding is not an HTTP binding. For a service with
// a SOAP port and an HTTP GET port, the SOAP port is chosen. With zero or several candidates the
// choice stays empty and the queries that depend on it return empty results.
void TWSDLView::ChooseServiceAndPort()
{
    Load();
    if (FService.empty()) {
        std::vector<std::string> names;
        ForEachDocument([&](const TWSDLItems& items) {
            for (const xmlNode* service : Definitions(items, "service"))
                if (std::optional<std::string> name = xml::Attribute(service, "name"))
                    names.push_back(*name);
            return false;
        });
        if (names.size() == 1)
            FService = names.front();
    }
    if (!FService.empty() && FPort.empty()) {
        const TWSDLName service = UserName(FService);
        std::vector<std::string> ports;
        ForEachDocument([&](const TWSDLItems& items) {
            for (const xmlNode* element : Definitions(items, "service")) {
                if (!IsNamed(items, element, service))
                    continue;
                for (xmlNode* port : xml::Elements(element))
                    if (xml::IsElement(port, SWSDLNameSpace, "port") && !IsHTTPBindingPort(items, port))
                        if (std::optional<std::string> name = xml::Attribute(port, "name"))
                            ports.push_back(*name);
            }
            return false;
        });
        if (ports.size() == 1)
            FPort = ports.front();
    }
}

// A port counts as HTTP only when the first binding definition with its binding's name has an
// http:binding child carrying a verb attribute. A port without a binding attribute, or whose
// binding is not found, is not HTTP.
bool TWSDLView::IsHTTPBindingPort(const TWSDLItems& items, const xmlNode* port)
{
    std::optional<std::string> bindingAttr = xml::Attribute(port, "binding");
    if (!bindingAttr)
        return false;
    const TWSDLName binding = ResolveName(items, port, *bindingAttr);
    bool httpBinding = false;
    ForEachDocument([&](const TWSDLItems& bindingItems) {
        for (const xmlNode* element : Definitions(bindingItems, "binding")) {
            if (!IsNamed(bindingItems, element, binding))
                continue;
            const xmlNode* http = Child(element, SWSDLHTTPNameSpace, "binding");
            httpBinding = http != nullptr && xml::Attribute(http, "verb").has_value();
            return true;
        }
        return false;
    });
    return httpBinding;
}

// Returns false without visiting anything unless both a service and a port are chosen; otherwise
// every port matching the chosen port name inside every service matching the chosen service name
// is offered, in every document.
bool TWSDLView::ForEachChosenPort(const std::function<bool(const TWSDLItems&, const xmlNode*)>& visit)
{
    Load();
    if (FService.empty() || FPort.empty())
        return false;
    const TWSDLName service = UserName(FService);
    const TWSDLName port = UserName(FPort);
    return ForEachDocument([&](const TWSDLItems& items) {
        for (const xmlNode* element : Definitions(items, "service")) {
            if (!IsNamed(items, element, service))
                continue;
            for (xmlNode* child : xml::Elements(element))
                if (xml::IsElement(child, SWSDLNameSpace, "port") && IsNamed(items, child, port) &&
                    visit(items, child))
                    return true;
        }
        return false;
    });
}

// Only the first matching port is consulted; a port without a binding attribute still ends the
// search, leaving no binding.
std::optional<TWSDLName> TWSDLView::Binding()
{
    ChooseServiceAndPort();
    std::optional<TWSDLName> binding;
    ForEachChosenPort([&](const TWSDLItems& items, const xmlNode* port) {
        if (std::optional<std::string> value = xml::Attribute(port, "binding"))
            binding = ResolveName(items, port, *value);
        return true;
    });
    return binding;
}

// Finds the binding definition by name across all documents, then its first operation child with
// the given name, and returns what read gives for it; no binding or no such operation yields an
// empty string.
std::string TWSDLView::FromBindingOperation(const std::string& operationName,
                                            const std::function<std::string(const xmlNode*)>& read)
{
    std::optional<TWSDLName> binding = Binding();
    if (!binding)
        return {};
    const TWSDLName operation = UserName(operationName);
    std::string value;
    ForEachDocument([&](const TWSDLItems& items) {
        for (const xmlNode* element : Definitions(items, "binding")) {
            if (!IsNamed(items, element, *binding))
                continue;
            for (xmlNode* child : xml::Elements(element))
                if (xml::IsElement(child, SWSDLNameSpace, "operation") && IsNamed(items, child, operation)) {
                    value = read(child);
                    return true;
                }
        }
        return false;
    });
    return value;
}

// The soapAction attribute of the operation's soap:operation child, empty when either is absent.
std::string TWSDLView::SoapAction(const std::string& operationName)
{
    return FromBindingOperation(operationName, [](const xmlNode* operation) {
        const xmlNode* soapOperation = Child(operation, SWSDLSoapNameSpace, "operation");
        return soapOperation ? xml::Attribute(soapOperation, "soapAction").value_or(std::string()) : std::string();
    });
}

// The namespace attribute of the soap:body inside the operation's input element, empty when any of
// these is absent.
std::string TWSDLView::BodyNamespace(const std::string& operationName)
{
    return FromBindingOperation(operationName, [](const xmlNode* operation) {
        const xmlNode* input = Child(operation, SWSDLNameSpace, "input");
        const xmlNode* body = input ? Child(input, SWSDLSoapNameSpace, "body") : nullptr;
        return body ? xml::Attribute(body, "namespace").value_or(std::string()) : std::string();
    });
}

// The soap:address location of the first matching port; empty when no port is chosen or the port
// has no soap:address.
std::string TWSDLView::EndpointLocation()
{
    ChooseServiceAndPort();
    std::string location;
    ForEachChosenPort([&](const TWSDLItems&, const xmlNode* port) {
        const xmlNode* address = Child(port, SWSDLSoapNameSpace, "address");
        location = address ? xml::Attribute(address, "location").value_or(std::string()) : std::string();
        return true;
    });
    return location;
}

} // namespace parlandor::soap
