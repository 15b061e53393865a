#pragma once
// The command line of babelfish-service.
#include "babelfish_service/ServiceLimits.h"

#include <string>
#include <vector>

namespace parlandor::babelfish {

struct ServiceOptions {
    std::string Address = "127.0.0.1";
    int Port = 8089;           // 0 takes a free port
    bool Echo = false;         // the echo backend instead of Apertium
    bool Preload = false;      // start every Apertium pipeline before serving
    bool Help = false;
    ServiceLimits Limits;
};

// Reads the arguments after the program name, "--name value" or
// "--name=value". Throws Exception with a message for the user when one is
// unknown or its value is not acceptable.
ServiceOptions ParseServiceOptions(const std::vector<std::string>& arguments);

std::string ServiceUsage();

} // namespace parlandor::babelfish
