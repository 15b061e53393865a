/*
 * Looks up headers of a recorded request by name, ignoring ASCII case, and cuts a request target
 * down to its path. Header returns the first match and an empty string when no header has the
 * name; HasHeader tells an absent header apart from one with an empty value.
 */
#include "RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace parlandor::test {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    // The four-iterator form of equal returns false when the lengths differ, so a name that is
    // only a prefix of another does not match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string TRecordedRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : Headers)
        if (SameName(key, name))
            return value;
    return {};
}

bool TRecordedRequest::HasHeader(std::string_view name) const
{
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto& header) { return SameName(header.first, name); });
}

std::vector<std::string> TRecordedRequest::HeaderNames() const
{
    std::vector<std::string> names;
    for (const auto& header : Headers)
        names.push_back(header.first);
    return names;
}

std::string PathOfTarget(std::string_view target)
{
    if (const auto scheme = target.find("://"); scheme != std::string_view::npos && target.front() != '/') {
        const auto path = target.find('/', scheme + 3);
        target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
    }
    return std::string(target.substr(0, target.find('?')));
}

} // namespace parlandor::test
