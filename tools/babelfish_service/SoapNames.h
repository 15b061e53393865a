/*
 * Constants shared by the service and its clients: the SOAP and XML Schema namespace URIs, the
 * names of the BabelFish operation, its two parameters and its result element, the HTTP paths of
 * the description and the endpoint, and the content type of the XML replies.
 */
#pragma once
// Names the BabelFish service and its clients agree on.
#include <string_view>

namespace parlandor::babelfish {

inline constexpr std::string_view SoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view Soap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view SoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr std::string_view XmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view XmlSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

inline constexpr std::string_view ServiceNamespace = "urn:xmethodsBabelFish";
// The action is the service namespace and the operation name joined by '#'.
inline constexpr std::string_view SoapAction = "urn:xmethodsBabelFish#BabelFish";
inline constexpr std::string_view OperationName = "BabelFish";
inline constexpr std::string_view ModeParameter = "translationmode";
inline constexpr std::string_view TextParameter = "sourcedata";
inline constexpr std::string_view ResultElement = "return";

// Where the description is served and where it sends the calls.
inline constexpr std::string_view WsdlPath = "/sd/2001/BabelFishService.wsdl";
inline constexpr std::string_view EndpointPath = "/soap/BabelFish";

inline constexpr std::string_view XmlContentType = "text/xml; charset=utf-8";

} // namespace parlandor::babelfish
