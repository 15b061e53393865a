#pragma once
// Failure of an HTTP exchange of the SOAP client. Carries the HTTP status code
// when the server answered with a refused status, 0 otherwise.
#include "base/Exception.h"

#include <string>

namespace parlandor::soap {

class ESOAPHTTPException : public Exception {
public:
    explicit ESOAPHTTPException(std::string message, int statusCode = 0)
        : Exception(std::move(message)), FStatusCode(statusCode) {}

    int StatusCode() const noexcept { return FStatusCode; }
    const char* ClassName() const noexcept override { return "ESOAPHTTPException"; }

private:
    int FStatusCode;
};

} // namespace parlandor::soap
