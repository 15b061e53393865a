#pragma once
// Namespace names and fixed texts of SOAP 1.1 and WSDL 1.1.
namespace parlandor::soap {

inline constexpr const char* SSoapNameSpace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* SSoap11EncodingS5 = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* SXMLSchemaNameSpace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* SXMLSchemaInstNameSpace = "http://www.w3.org/2001/XMLSchema-instance";

inline constexpr const char* SSoapEnvPrefix = "SOAP-ENV";
inline constexpr const char* SSoapEncPrefix = "SOAP-ENC";
inline constexpr const char* SXMLSchemaPrefix = "xsd";
inline constexpr const char* SXMLSchemaInstPrefix = "xsi";

inline constexpr const char* SWSDLNameSpace = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* SWSDLSoapNameSpace = "http://schemas.xmlsoap.org/wsdl/soap/";
inline constexpr const char* SWSDLHTTPNameSpace = "http://schemas.xmlsoap.org/wsdl/http/";

// Names of the result element looked for when a response has several children.
inline constexpr const char* SDefaultReturnParamNames = "Result;Return";

} // namespace parlandor::soap
