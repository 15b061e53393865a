#pragma once
// The transport's option set.
#include <cstdint>
#include <initializer_list>

namespace parlandor::soap {

enum TSOAPInvokeOption : std::uint8_t {
    soNoValueForEmptySOAPAction,   // an empty action is sent as "SOAPAction:" with no value
    soIgnoreInvalidCerts,          // https: accept any server certificate
    soNoSOAPActionHeader,          // send no SOAPAction header at all
    soAutoCheckAccessPointViaUDDI, // look up a new access point after 404/405/410 (needs UDDI data)
};

class TSOAPInvokeOptions {
public:
    constexpr TSOAPInvokeOptions() = default;
    constexpr TSOAPInvokeOptions(std::initializer_list<TSOAPInvokeOption> options)
    {
        for (auto option : options)
            Include(option);
    }

    constexpr bool Contains(TSOAPInvokeOption option) const { return (FBits & Bit(option)) != 0; }
    constexpr void Include(TSOAPInvokeOption option) { FBits = static_cast<std::uint8_t>(FBits | Bit(option)); }
    constexpr void Exclude(TSOAPInvokeOption option) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(option)); }
    constexpr bool operator==(const TSOAPInvokeOptions&) const = default;

private:
    static constexpr std::uint8_t Bit(TSOAPInvokeOption option) { return static_cast<std::uint8_t>(1u << option); }
    std::uint8_t FBits = 0;
};

} // namespace parlandor::soap
