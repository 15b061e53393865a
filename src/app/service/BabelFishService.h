#pragma once
// The translation service's remote interface. Registered with the SOAP
// client's registry when this library is loaded.
#include "base/Strings.h"
#include "soap/Invokable.h"

namespace parlandor {

class BabelFishPortType : public soap::IInvokable {
public:
    // {B04F2684-B029-834D-8A91-8366E7B7E356}, the method descriptions and the
    // factory of the client-side object.
    static const soap::TIntfMetaData& IntfMetaData();

    virtual WideString BabelFish(const WideString& translationmode, const WideString& sourcedata) = 0;
};

inline constexpr const char* SBabelFishNamespace = "urn:xmethodsBabelFish";
inline constexpr const char* SBabelFishAction = "urn:xmethodsBabelFish#BabelFish";

// Registers BabelFishPortType with its namespace and default SOAP action; an
// interface already registered keeps its record. Runs by itself at start-up.
void RegisterBabelFishService();

} // namespace parlandor
