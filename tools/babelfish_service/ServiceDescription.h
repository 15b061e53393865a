#pragma once
// The WSDL 1.1 description of the service: one service with one SOAP port,
// RPC style with SOAP encoding, whose address is the service's own URL.
#include <optional>
#include <string>
#include <string_view>

namespace parlandor::babelfish {

// The description, sending calls to the given endpoint URL.
std::string ServiceDescription(std::string_view endpointUrl);

// The host and port a client used, taken from its Host header when that is a
// plain "host" or "host:port" (a name, an IPv4 address or a bracketed IPv6
// address; a port of digits up to 65535); nothing otherwise.
std::optional<std::string> PlainHostHeader(std::string_view host);

// "address:port", with an IPv6 address in brackets.
std::string HostAndPort(std::string_view address, int port);

} // namespace parlandor::babelfish
