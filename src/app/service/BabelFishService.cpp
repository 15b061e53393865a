#include "BabelFishService.h"

#include "soap/InvokeRegistry.h"

namespace parlandor {

namespace {

// The client side of the interface: each method is one call through the
// invoker that made it.
class BabelFishPortTypeProxy final : public BabelFishPortType {
public:
    explicit BabelFishPortTypeProxy(soap::TRIOInvoker& invoker) : FInvoker(invoker) {}

    WideString BabelFish(const WideString& translationmode, const WideString& sourcedata) override
    {
        const soap::TIntfMetaData& info = IntfMetaData();
        return FInvoker.Invoke(info, info.Methods.front(), {translationmode, sourcedata});
    }

private:
    soap::TRIOInvoker& FInvoker;
};

// Unit initialisation: the registration happens before main() runs.
[[maybe_unused]] const bool registered = [] {
    RegisterBabelFishService();
    return true;
}();

} // namespace

const soap::TIntfMetaData& BabelFishPortType::IntfMetaData()
{
    static const soap::TIntfMetaData info(
        "BabelFishPortType", "BabelFishService", soap::TGUID::FromString("{B04F2684-B029-834D-8A91-8366E7B7E356}"),
        {{"BabelFish", {{"translationmode"}, {"sourcedata"}}}},
        [](soap::TRIOInvoker& invoker) { return std::make_shared<BabelFishPortTypeProxy>(invoker); });
    return info;
}

void RegisterBabelFishService()
{
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.RegisterInterface(BabelFishPortType::IntfMetaData(), SBabelFishNamespace, "", "", "");
    registry.RegisterDefaultSOAPAction(BabelFishPortType::IntfMetaData().IID, SBabelFishAction);
}

} // namespace parlandor
