/*
 * Builds the service description URL from an environment override or the host fixed at build time;
 * the build stops when PARLANDOR_WSDL_HOST_DEFAULT is not defined.
 */
#include "app/ServiceLocation.h"

#include <cstdlib>

#ifndef PARLANDOR_WSDL_HOST_DEFAULT
#error "PARLANDOR_WSDL_HOST_DEFAULT names the installation's service host"
#endif

namespace parlandor {

std::string ServiceWSDLLocation()
{
    const char* host = std::getenv("PARLANDOR_WSDL_HOST");
    if (host == nullptr || *host == '\0') {
        host = PARLANDOR_WSDL_HOST_DEFAULT;
    }
    return std::string("http://") + host + "/sd/2001/BabelFishService.wsdl";
}

} // namespace parlandor
