#pragma once
// The service description: a WSDL 1.1 document (with the documents it
// imports) and the lookups the SOAP client makes in it: which service and
// port, their binding, the binding operation's SOAP action and body
// namespace, and the port's address.
#include "XmlDocument.h"
#include "base/Stream.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace parlandor::soap {

inline constexpr const char* SWSDLLoadError = "Unable to load WSDL File/Location: %s.  Error [%s]";
inline constexpr const char* SEmptyWSDL = "Empty document";

// One loaded WSDL document.
class TWSDLItems {
public:
    TWSDLItems(std::string location, xml::DocPtr document);

    const std::string& Location() const { return FLocation; }
    // The document element (wsdl:definitions in a description).
    const xmlNode* Definitions() const { return xml::DocumentElement(FDocument.get()); }
    const std::string& TargetNamespace() const { return FTargetNamespace; }

private:
    std::string FLocation;
    xml::DocPtr FDocument;
    std::string FTargetNamespace;
};

// Whether a location names an http or https URL (scheme in any case).
bool IsHttpLocation(std::string_view location);

// Fetches a document over HTTP(S) into a stream; raises on failure.
using TWSDLFetcher = std::function<void(const std::string& url, TStream& body)>;

// Loads a description from a location: blanks and control characters are
// trimmed; "http://" or "https://" (any case) goes through the fetcher, any
// other location is a local file. Every failure becomes an Exception
// "Unable to load WSDL File/Location: %s.  Error [%s]".
TWSDLItems LoadWSDL(const std::string& location, const TWSDLFetcher& fetch);

// A qualified name as written in a document, with its prefix resolved there
// (no prefix: the document's target namespace).
struct TWSDLName {
    std::string Prefix;
    std::string LocalName;
    std::string Namespace;
    bool Resolved = false;

    // Same local name, and equal prefixes or the same resolved namespace.
    bool Matches(const TWSDLName& other) const;
};

class TWSDLView {
public:
    explicit TWSDLView(TWSDLFetcher fetch);

    const std::string& Location() const { return FLocation; }
    // Unloads the description and forgets the chosen service and port.
    void SetLocation(const std::string& location);

    bool IsLoaded() const { return FItems.has_value(); }
    // Loads the description unless it is loaded; a failure leaves it unloaded.
    void Load();

    // Given by the user or chosen from the description; empty when neither.
    const std::string& Service() const { return FService; }
    const std::string& Port() const { return FPort; }
    void SetService(const std::string& service) { FService = service; }
    void SetPort(const std::string& port) { FPort = port; }

    // Loads the description if needed, then chooses the service when there
    // is exactly one, and its port when exactly one is not an HTTP-binding
    // port. Choices are remembered.
    void ChooseServiceAndPort();

    // The binding of the chosen port, if any.
    std::optional<TWSDLName> Binding();
    // soapAction of the binding operation; empty when the description has none.
    std::string SoapAction(const std::string& operationName);
    // namespace of the soap:body in the binding operation's input; empty when none.
    std::string BodyNamespace(const std::string& operationName);
    // location of the soap:address of the chosen port; empty when none.
    std::string EndpointLocation();

private:
    // Runs visit over the description, then over each imported document
    // (loaded afresh), each after the document that imports it, until visit
    // returns true. Returns whether it stopped early.
    bool ForEachDocument(const std::function<bool(const TWSDLItems&)>& visit);
    TWSDLName UserName(const std::string& name) const;
    bool IsHTTPBindingPort(const TWSDLItems& items, const xmlNode* port);
    // Reads a value from the first binding operation of the chosen binding
    // named operationName.
    std::string FromBindingOperation(const std::string& operationName,
                                     const std::function<std::string(const xmlNode*)>& read);
    // Calls visit on each port of the chosen service that is named port,
    // stopping when visit returns true.
    bool ForEachChosenPort(const std::function<bool(const TWSDLItems&, const xmlNode*)>& visit);

    TWSDLFetcher FFetch;
    std::string FLocation;
    std::optional<TWSDLItems> FItems;
    std::string FService;
    std::string FPort;
};

} // namespace parlandor::soap
