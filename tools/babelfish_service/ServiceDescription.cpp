/*
 * Builds the WSDL text for the single BabelFish operation by splicing the SOAP action, the service
 * namespace and an endpoint URL into fixed XML, and checks a client's Host header so it can become
 * the host part of that URL. PlainHostHeader hands the header back unchanged only when it is a
 * name or a bracketed IPv6 address with an optional decimal port. HostAndPort builds the same form
 * from a listening address and port. The helpers in the anonymous namespace are the character and
 * port checks these use.
 */
#include "babelfish_service/ServiceDescription.h"

#include "babelfish_service/SoapNames.h"

#include <algorithm>
#include <cctype>

namespace parlandor::babelfish {
namespace {

bool IsNameChar(char c)
{
    // The cast to unsigned char keeps bytes at or above 0x80 from reaching isalnum as negative
    // values, which it does not accept.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool IsIpv6Char(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

bool IsPort(std::string_view port)
{
    // The five-digit cap keeps stoi from overflowing: "99999" is parsed and then refused, and
    // "123456" is refused here. Leading zeros ("00080") and "0" pass.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoi(std::string(port)) <= 65535;
}

} // namespace

std::string ServiceDescription(std::string_view endpointUrl)
{
    std::string wsdl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<definitions name=\"BabelFishService\""
        " targetNamespace=\"http://www.xmethods.net/sd/BabelFishService.wsdl\""
        " xmlns:tns=\"http://www.xmethods.net/sd/BabelFishService.wsdl\""
        " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns=\"http://schemas.xmlsoap.org/wsdl/\">\n"
        "  <message name=\"BabelFishRequest\">\n"
        "    <part name=\"translationmode\" type=\"xsd:string\"/>\n"
        "    <part name=\"sourcedata\" type=\"xsd:string\"/>\n"
        "  </message>\n"
        "  <message name=\"BabelFishResponse\">\n"
        "    <part name=\"return\" type=\"xsd:string\"/>\n"
        "  </message>\n"
        "  <portType name=\"BabelFishPortType\">\n"
        "    <operation name=\"BabelFish\">\n"
        "      <input message=\"tns:BabelFishRequest\"/>\n"
        "      <output message=\"tns:BabelFishResponse\"/>\n"
        "    </operation>\n"
        "  </portType>\n"
        "  <binding name=\"BabelFishBinding\" type=\"tns:BabelFishPortType\">\n"
        "    <soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n"
        "    <operation name=\"BabelFish\">\n"
        "      <soap:operation soapAction=\"";
    // The constants go into a double-quoted attribute without escaping, so they must not hold a
    // double quote or an ampersand.
    wsdl += SoapAction;
    wsdl += "\"/>\n"
            "      <input>\n"
            "        <soap:body use=\"encoded\" namespace=\"";
    wsdl += ServiceNamespace;
    wsdl += "\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>\n"
            "      </input>\n"
            "      <output>\n"
            "        <soap:body use=\"encoded\" namespace=\"";
    wsdl += ServiceNamespace;
    wsdl += "\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>\n"
            "      </output>\n"
            "    </operation>\n"
            "  </binding>\n"
            "  <service name=\"BabelFishService\">\n"
            "    <documentation>Translates text between languages.</documentation>\n"
            "    <port name=\"BabelFishPort\" binding=\"tns:BabelFishBinding\">\n"
            "      <soap:address location=\"";
    wsdl += endpointUrl;  // built from a checked host token and our own path: nothing to escape
    wsdl += "\"/>\n"
            "    </port>\n"
            "  </service>\n"
            "</definitions>\n";
    return wsdl;
}

std::optional<std::string> PlainHostHeader(std::string_view host)
{
    if (host.starts_with('[')) {
        // The first ']' ends the address. For "[::1]:8089", address is "::1" and rest is ":8089";
        // rest must be empty or a colon and a valid port.
        std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string_view address = host.substr(1, close - 1);
        std::string_view rest = host.substr(close + 1);
        // The two-character minimum refuses "[]" and "[:]", while "[::]" passes.
        if (address.size() < 2 || !std::all_of(address.begin(), address.end(), IsIpv6Char))
            return std::nullopt;
        if (!rest.empty() && (rest.front() != ':' || !IsPort(rest.substr(1))))
            return std::nullopt;
        return std::string(host);
    }
    // With no colon, find gives npos and substr keeps the whole string. "example:80" gives name
    // "example" and port "80". "a:b:c" sends "b:c" to IsPort, which refuses it, so an unbracketed
    // IPv6 address fails.
    std::string_view name = host.substr(0, host.find(':'));
    if (name.size() < host.size() && !IsPort(host.substr(name.size() + 1)))
        return std::nullopt;
    // An empty name (":80") is refused, and so is one over 253 characters.
    if (name.empty() || name.size() > 253 || !std::all_of(name.begin(), name.end(), IsNameChar))
        return std::nullopt;
    return std::string(host);
}

std::string HostAndPort(std::string_view address, int port)
{
    std::string host = address.find(':') != std::string_view::npos ? "[" + std::string(address) + "]"
                                                                    : std::string(address);
    return host + ":" + std::to_string(port);
}

} // namespace parlandor::babelfish
