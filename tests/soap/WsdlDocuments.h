/*
 * Builds the XML text of service descriptions for the binding tests out of string pieces, so a
 * test can swap one piece and keep the rest. Definitions wraps any content in the root element and
 * declares every prefix the pieces use. BabelFishWsdl joins the messages and port type, a SOAP
 * binding, the HTTP GET binding and a service with one SOAP port. The pieces refer to one another
 * by name through the tns prefix, so a replacement piece must keep those names. Arguments are
 * inserted without escaping, so they must not contain quotes or angle brackets.
 */
#pragma once
// Service descriptions for the binding tests, assembled from parts so that a
// test changes only what it is about.
#include <string>

namespace parlandor::soap::test {

inline const std::string kTargetNamespace = "http://www.xmethods.net/sd/BabelFishService.wsdl";

// The default binding reference names the binding SoapBinding makes by default; passing another
// name makes a port whose binding the document lacks unless a matching binding is supplied.
inline std::string SoapPort(const std::string& name, const std::string& location,
                            const std::string& binding = "tns:BabelFishBinding")
{
    return "<port name=\"" + name + "\" binding=\"" + binding + "\"><soap:address location=\"" + location +
           "\"/></port>";
}

// Refers to the binding in kHttpGetBinding; BabelFishWsdl adds that binding but no port for it, so
// a test gets an HTTP GET port by building its own service with this.
inline std::string HttpGetPort(const std::string& name, const std::string& location)
{
    return "<port name=\"" + name + "\" binding=\"tns:BabelFishHttpGet\"><http:address location=\"" + location +
           "\"/></port>";
}

inline std::string Service(const std::string& name, const std::string& ports)
{
    return "<service name=\"" + name + "\"><documentation>Translates text</documentation>" + ports + "</service>";
}

inline const std::string kSoapOperation = "<soap:operation soapAction=\"urn:xmethodsBabelFish#BabelFish\"/>";
inline const std::string kSoapInput =
    "<input><soap:body use=\"encoded\" namespace=\"urn:xmethodsBabelFish\""
    " encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/></input>";

// operationContent replaces everything inside the operation before its output, so a test can drop
// the soap:operation or the input, or change either; the output part is always the same.
inline std::string SoapBinding(const std::string& operationContent = kSoapOperation + kSoapInput,
                               const std::string& name = "BabelFishBinding")
{
    return "<binding name=\"" + name + "\" type=\"tns:BabelFishPortType\">"
           "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
           "<operation name=\"BabelFish\">" + operationContent +
           "<output><soap:body use=\"encoded\" namespace=\"urn:xmethodsBabelFish\"/></output></operation></binding>";
}

// Uses the http and mime prefixes, both of which Definitions declares.
inline const std::string kHttpGetBinding =
    "<binding name=\"BabelFishHttpGet\" type=\"tns:BabelFishPortType\"><http:binding verb=\"GET\"/>"
    "<operation name=\"BabelFish\"><http:operation location=\"/BabelFish\"/>"
    "<input><http:urlEncoded/></input><output><mime:mimeXml/></output></operation></binding>";

inline const std::string kMessagesAndPortType =
    "<message name=\"BabelFishRequest\"><part name=\"translationmode\" type=\"xsd:string\"/>"
    "<part name=\"sourcedata\" type=\"xsd:string\"/></message>"
    "<message name=\"BabelFishResponse\"><part name=\"return\" type=\"xsd:string\"/></message>"
    "<portType name=\"BabelFishPortType\"><operation name=\"BabelFish\">"
    "<input message=\"tns:BabelFishRequest\"/><output message=\"tns:BabelFishResponse\"/></operation></portType>";

// A whole description: definitions with the usual namespace declarations
// around the given content.
inline std::string Definitions(const std::string& content, const std::string& targetNamespace = kTargetNamespace)
{
    // The target namespace also becomes the tns prefix, so every tns: reference in the pieces
    // follows a changed targetNamespace and stays consistent.
    return "<?xml version=\"1.0\"?>\n<definitions name=\"BabelFishService\" targetNamespace=\"" + targetNamespace +
           "\" xmlns:tns=\"" + targetNamespace +
           "\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
           " xmlns:http=\"http://schemas.xmlsoap.org/wsdl/http/\""
           " xmlns:mime=\"http://schemas.xmlsoap.org/wsdl/mime/\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://schemas.xmlsoap.org/wsdl/\">\n" +
           content + "\n</definitions>\n";
}

// The usual description: one service with one SOAP port at endpoint.
inline std::string BabelFishWsdl(const std::string& endpoint, const std::string& binding = SoapBinding())
{
    // The order is messages and port type, then the bindings, then the service, so each reference
    // points to an element that comes earlier in the document.
    return Definitions(kMessagesAndPortType + binding + kHttpGetBinding +
                       Service("BabelFishService", SoapPort("BabelFishPort", endpoint)));
}

} // namespace parlandor::soap::test
