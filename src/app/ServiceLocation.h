#pragma once
// Where the translation service describes itself.
#include <string>

namespace parlandor {

// "http://" + host + "/sd/2001/BabelFishService.wsdl". The host is the
// environment's PARLANDOR_WSDL_HOST when set and not empty, else the
// installation's default.
std::string ServiceWSDLLocation();

} // namespace parlandor
