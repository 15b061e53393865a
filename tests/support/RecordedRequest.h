#pragma once
// A request as a test server saw it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlandor::test {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct TRecordedRequest {
    std::string Method;
    // The request target as sent: path and query, or the whole URL when the
    // request was sent to a proxy.
    std::string Target;
    // Path of the target, without query; for a proxy request, the path of its URL.
    std::string Path;
    THeaderList Headers;
    std::string Body;
    // Request line and headers byte for byte, up to and including the blank
    // line (raw server only).
    std::string Head;

    // Value of the first header of that name (any case); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    std::vector<std::string> HeaderNames() const;
};

// "/a/b?x=1" -> "/a/b"; "http://host:1/a?x" -> "/a".
std::string PathOfTarget(std::string_view target);

} // namespace parlandor::test
