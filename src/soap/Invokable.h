#pragma once
// Remotable interfaces: an interface type carries its GUID and descriptions of
// its methods, and knows how to make an object that implements it by handing
// every call to an invoker (the SOAP client).
#include "base/Exception.h"
#include "base/Strings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parlandor::soap {

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; EConvertError otherwise.
    static TGUID FromString(std::string_view text);
    std::string ToString() const;
    bool operator==(const TGUID&) const = default;
};

// The interface query failed: the client does not implement that interface.
PARLANDOR_DECLARE_EXCEPTION(EIntfCastError, Exception);
inline constexpr const char* SIntfCastError = "Interface not supported";

// Base of every remotable interface.
class IInvokable {
public:
    virtual ~IInvokable() = default;
};

// A method parameter: an input-only wide string.
struct TIntfParamEntry {
    std::string Name;
};

// A method taking input-only wide strings and returning a wide string.
struct TIntfMethEntry {
    std::string Name;
    std::vector<TIntfParamEntry> Params;
};

class TIntfMetaData;

// Runs one remote call of a method with its arguments, in declaration order.
class TRIOInvoker {
public:
    virtual WideString Invoke(const TIntfMetaData& intf, const TIntfMethEntry& method,
                              const std::vector<WideString>& args) = 0;

protected:
    ~TRIOInvoker() = default;
};

// The type description of a remotable interface.
class TIntfMetaData {
public:
    using TProxyFactory = std::function<std::shared_ptr<IInvokable>(TRIOInvoker&)>;

    TIntfMetaData(std::string name, std::string unitName, TGUID iid, std::vector<TIntfMethEntry> methods,
                  TProxyFactory createProxy)
        : Name(std::move(name)), UnitName(std::move(unitName)), IID(iid), Methods(std::move(methods)),
          CreateProxy(std::move(createProxy))
    {
    }

    std::string Name;
    std::string UnitName;
    TGUID IID;
    std::vector<TIntfMethEntry> Methods;
    // Makes the object that implements the interface over an invoker; the
    // object is usable while the invoker lives.
    TProxyFactory CreateProxy;
};

} // namespace parlandor::soap
