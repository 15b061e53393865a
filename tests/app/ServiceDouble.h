#pragma once
// What a BabelFish service says: its description and its response envelopes,
// for the loopback servers of the end-to-end tests; and the traffic log read
// back into its entries.
#include <optional>
#include <string>
#include <vector>

namespace parlandor::gui_test {

inline constexpr const char* DescriptionPath = "/sd/2001/BabelFishService.wsdl";
inline constexpr const char* EndpointPath = "/soap";

// A WSDL 1.1 description with one service and one SOAP port at `endpoint`.
std::string ServiceDescription(const std::string& endpoint);
// A response envelope whose return element holds `returnContent` as written.
std::string ResultEnvelope(const std::string& returnContent);
std::string FaultEnvelope(const std::string& faultString);
// The content of the first element `name` of a request, as written.
std::string ElementContent(const std::string& request, const std::string& name);

struct TLogEntry {
    int Channel;
    std::string Text;
    bool operator==(const TLogEntry&) const = default;
};
// Entries of a traffic log: each a line break, the channel tag, the text and
// a line break. nullopt when the bytes are not in that form.
std::optional<std::vector<TLogEntry>> ParseTrafficLog(const std::string& bytes);

std::string ReadFileBytes(const std::string& path);

} // namespace parlandor::gui_test
