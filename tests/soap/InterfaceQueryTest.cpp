// The registry of remotable interfaces and the interface query on THTTPRIO.
#include "TestHttpServer.h"
#include "app/service/BabelFishService.h"
#include "soap/HTTPRIO.h"
#include "soap/InvokeRegistry.h"

#include <gtest/gtest.h>

namespace parlandor::soap {
namespace {

// Interfaces of these tests only; each test registers what it needs under a
// GUID of its own, since the registry lives for the whole process.
class EchoPortType : public IInvokable {
public:
    // The single operation of the test interface. EchoInfo declares it as the only entry of
    // Methods, with one parameter named text, and EchoProxy forwards every call to that entry.
    virtual WideString Echo(const WideString& text) = 0;
};

// This is the proxy that the factory set up by EchoInfo returns. It holds only references, so the
// invoker and the metadata must outlive it. The metadata does, because EchoInfo keeps every record
// it builds in a static vector for the whole process.
class EchoProxy final : public EchoPortType {
public:
    explicit EchoProxy(TRIOInvoker& invoker, const TIntfMetaData& info) : FInvoker(invoker), FInfo(info) {}
    // The call goes out as the front entry of Methods with the argument list {text}. That matches
    // the single text parameter that EchoInfo declares when withMethods is true.
    WideString Echo(const WideString& text) override { return FInvoker.Invoke(FInfo, FInfo.Methods.front(), {text}); }

private:
    TRIOInvoker& FInvoker;
    // This refers to a record owned by the static vector in EchoInfo, not to a copy.
    const TIntfMetaData& FInfo;
};

// Each call builds a new record, even for a GUID passed before, and the static vector keeps it
// alive. The returned reference stays valid when the vector grows, because only the unique_ptr
// moves and the record itself stays in place. With withMethods false the record has no operations,
// and the interface query refuses such a record.
const TIntfMetaData& EchoInfo(const char* guid, bool withMethods = true)
{
    static std::vector<std::unique_ptr<TIntfMetaData>> infos;
    // The proxy factory starts out empty. The lambda that creates proxies needs the record's final
    // address, which exists only once make_unique has allocated it.
    auto info = std::make_unique<TIntfMetaData>(
        "EchoPortType", "EchoService", TGUID::FromString(guid),
        withMethods ? std::vector<TIntfMethEntry>{{"Echo", {{"text"}}}} : std::vector<TIntfMethEntry>{},
        TIntfMetaData::TProxyFactory());
    TIntfMetaData* raw = info.get();
    // The lambda captures the raw pointer and not the unique_ptr, because the unique_ptr is moved
    // into the vector on the next line; the record it points to does not move.
    raw->CreateProxy = [raw](TRIOInvoker& invoker) { return std::make_shared<EchoProxy>(invoker, *raw); };
    infos.push_back(std::move(info));
    return *raw;
}

// BabelFish is registered before any test body runs. A named and an empty operation yield the same
// action here, just as a default action without the %operationName% placeholder does in the B4
// case below.
TEST(InvokableRegistry, BabelFishIsRegisteredAtStartUp)
{
    const TGUID iid = TGUID::FromString("{B04F2684-B029-834D-8A91-8366E7B7E356}");
    EXPECT_EQ(BabelFishPortType::IntfMetaData().IID, iid);
    std::optional<TInvokableClassRegistry::TRecord> record = InvRegistry().GetRecord(iid);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Name, "BabelFishPortType");
    EXPECT_EQ(record->UnitName, "BabelFishService");
    EXPECT_EQ(record->Namespace, "urn:xmethodsBabelFish");
    EXPECT_EQ(record->WSDLEncoding, "");
    EXPECT_EQ(record->Documentation, "");
    EXPECT_EQ(record->ExternalName, "");
    EXPECT_TRUE(record->HasSOAPAction);
    EXPECT_EQ(record->SOAPAction, "urn:xmethodsBabelFish#BabelFish");
    EXPECT_EQ(InvRegistry().GetNamespaceByGUID(iid), "urn:xmethodsBabelFish");
    EXPECT_EQ(InvRegistry().GetActionURIOfIID(iid, "BabelFish"), "urn:xmethodsBabelFish#BabelFish");
    EXPECT_EQ(InvRegistry().GetActionURIOfIID(iid, ""), "urn:xmethodsBabelFish#BabelFish");

    const std::vector<TIntfMethEntry>& methods = BabelFishPortType::IntfMetaData().Methods;
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].Name, "BabelFish");
    ASSERT_EQ(methods[0].Params.size(), 2u);
    EXPECT_EQ(methods[0].Params[0].Name, "translationmode");
    EXPECT_EQ(methods[0].Params[1].Name, "sourcedata");
}

// The first registration of a GUID wins. A second one with another namespace, encoding,
// documentation and external name leaves the record as it was. Calling RegisterBabelFishService
// again likewise leaves the start-up namespace in place.
TEST(InvokableRegistry, RegisteringAgainChangesNothing)
{
    const TIntfMetaData& info = EchoInfo("{00000000-0000-0000-0000-0000000000A1}");
    InvRegistry().RegisterInterface(info, "urn:first");
    InvRegistry().RegisterInterface(info, "urn:second", "enc", "doc", "ext");
    EXPECT_EQ(InvRegistry().GetNamespaceByGUID(info.IID), "urn:first");
    EXPECT_EQ(InvRegistry().GetRecord(info.IID)->ExternalName, "");

    RegisterBabelFishService();
    EXPECT_EQ(InvRegistry().GetNamespaceByGUID(BabelFishPortType::IntfMetaData().IID), "urn:xmethodsBabelFish");
}

// Without a default action, the action is the namespace, then '#', then the operation, so an empty
// operation leaves a trailing '#'. In a default action, only the first %operationName% is
// replaced, and nothing is replaced for an empty operation. An empty default action yields an
// empty action, and one without the placeholder is returned unchanged.
TEST(InvokableRegistry, SoapActionOfAnOperation)
{
    struct Case {
        const char* Guid;
        std::optional<std::string> DefaultAction;
        std::string Operation;
        std::string Action;
    };
    const Case cases[] = {
        {"{00000000-0000-0000-0000-0000000000B1}", std::nullopt, "Echo", "urn:echo#Echo"},
        {"{00000000-0000-0000-0000-0000000000B1}", std::nullopt, "", "urn:echo#"},
        {"{00000000-0000-0000-0000-0000000000B2}", "urn:a/%operationName%/%operationName%", "Echo",
         "urn:a/Echo/%operationName%"},
        {"{00000000-0000-0000-0000-0000000000B2}", "urn:a/%operationName%/%operationName%", "",
         "urn:a/%operationName%/%operationName%"},
        {"{00000000-0000-0000-0000-0000000000B3}", "", "Echo", ""},
        {"{00000000-0000-0000-0000-0000000000B4}", "urn:fixed", "Echo", "urn:fixed"},
    };
    // Rows share GUIDs, so each interface is registered by the first row that uses it. The
    // registry outlives the test, so HasInterface also skips registration when the suite runs
    // again in the same process.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Guid + (" " + c.Operation));
        const TGUID iid = TGUID::FromString(c.Guid);
        if (!InvRegistry().HasInterface(iid)) {
            InvRegistry().RegisterInterface(EchoInfo(c.Guid), "urn:echo");
            // A default action is registered only when the row carries one; the std::nullopt rows
            // test the namespace-plus-'#' form.
            if (c.DefaultAction)
                InvRegistry().RegisterDefaultSOAPAction(iid, *c.DefaultAction);
        }
        EXPECT_EQ(InvRegistry().GetActionURIOfIID(iid, c.Operation), c.Action);
    }
}

// For an unknown GUID, lookups return null or empty strings instead of throwing. Registering a
// default action for it does not create an entry.
TEST(InvokableRegistry, UnregisteredInterfaceHasNothing)
{
    const TGUID iid = TGUID::FromString("{00000000-0000-0000-0000-0000000000C1}");
    EXPECT_FALSE(InvRegistry().HasInterface(iid));
    EXPECT_EQ(InvRegistry().GetInterfaceInfoByGUID(iid), nullptr);
    EXPECT_EQ(InvRegistry().GetNamespaceByGUID(iid), "");
    EXPECT_EQ(InvRegistry().GetActionURIOfIID(iid, "Echo"), "");
    InvRegistry().RegisterDefaultSOAPAction(iid, "urn:x");
    EXPECT_FALSE(InvRegistry().HasInterface(iid));
}

// Hex digits are parsed in either case and printed in upper case. D4 holds the last eight bytes,
// from the fourth group onward, so 0x8A is its first byte and 0x56 its last. An empty string,
// missing braces, a non-hex digit and a wrong separator each throw EConvertError.
TEST(GUID, ParsesAndPrintsTheRegistryForm)
{
    const TGUID guid = TGUID::FromString("{b04f2684-B029-834D-8A91-8366E7B7E356}");
    EXPECT_EQ(guid.D1, 0xB04F2684u);
    EXPECT_EQ(guid.D2, 0xB029u);
    EXPECT_EQ(guid.D3, 0x834Du);
    EXPECT_EQ(guid.D4[0], 0x8A);
    EXPECT_EQ(guid.D4[7], 0x56);
    EXPECT_EQ(guid.ToString(), "{B04F2684-B029-834D-8A91-8366E7B7E356}");
    for (const char* bad : {"", "B04F2684-B029-834D-8A91-8366E7B7E356", "{B04F2684-B029-834D-8A91-8366E7B7E35G}",
                            "{B04F2684-B029-834D-8A91+8366E7B7E356}", "{B04F2684-B029-834D-8A91-8366E7B7E356"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TGUID::FromString(bad), EConvertError);
    }
}

class InterfaceQuery : public ::testing::Test {
protected:
    // Returns the class name and message of the exception that QueryInterface throws, or an empty
    // pair when the query succeeds. This lets a test compare a whole refusal with one EXPECT_EQ.
    std::pair<std::string, std::string> Refusal(const TGUID& iid)
    {
        try {
            FRio.QueryInterface(iid);
        } catch (const Exception& e) {
            return {e.ClassName(), e.Message()};
        }
        return {};
    }

    parlandor::test::TTestHttpServer FServer;
    THTTPRIO FRio;
};

// Binding with As<> takes the SOAPAction from the registry. No request is sent even though a WSDL
// location is set, so the server records nothing.
TEST_F(InterfaceQuery, SetsTheActionAndTouchesNoNetwork)
{
    FRio.SetWSDLLocation(FServer.Url("/service.wsdl"));
    std::shared_ptr<BabelFishPortType> service = FRio.As<BabelFishPortType>();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(FRio.HTTPWebNode().SoapAction, "urn:xmethodsBabelFish#BabelFish");
    EXPECT_TRUE(FServer.Requests().empty());
    EXPECT_NE(FRio.As<BabelFishPortType>(), nullptr);  // the bound interface is answered again
}

// An unregistered GUID and a registered one with no methods are refused with the same class and
// message.
TEST_F(InterfaceQuery, UnregisteredOrMethodlessInterfaceIsRefused)
{
    const std::pair<std::string, std::string> refused{"EIntfCastError", "Interface not supported"};
    EXPECT_EQ(Refusal(TGUID::FromString("{00000000-0000-0000-0000-0000000000D1}")), refused);
    const TIntfMetaData& methodless = EchoInfo("{00000000-0000-0000-0000-0000000000D2}", false);
    InvRegistry().RegisterInterface(methodless, "urn:none");
    EXPECT_EQ(Refusal(methodless.IID), refused);
    // Refusals leave the client free to bind.
    EXPECT_NE(FRio.As<BabelFishPortType>(), nullptr);
}

// Once a client is bound to BabelFish, it refuses the echo interface. A second client, bound first
// to echo, gets that interface's action for an empty operation, 'urn:echo#', and then refuses
// BabelFish.
TEST_F(InterfaceQuery, BoundClientAnswersOnlyItsInterface)
{
    const TIntfMetaData& echo = EchoInfo("{00000000-0000-0000-0000-0000000000D3}");
    InvRegistry().RegisterInterface(echo, "urn:echo");
    ASSERT_NE(FRio.As<BabelFishPortType>(), nullptr);
    EXPECT_EQ(Refusal(echo.IID).first, "EIntfCastError");

    THTTPRIO other;
    EXPECT_NE(std::dynamic_pointer_cast<EchoPortType>(other.QueryInterface(echo.IID)), nullptr);
    EXPECT_EQ(other.HTTPWebNode().SoapAction, "urn:echo#");
    EXPECT_THROW(other.As<BabelFishPortType>(), EIntfCastError);
}

// An unbound client queried for the echo interface sends its calls with that interface's namespace
// and operation-specific action. The text of the response's Result element comes back as the
// return value.
TEST_F(InterfaceQuery, AnotherInterfaceCallsItsOwnOperation)
{
    const TIntfMetaData& echo = EchoInfo("{00000000-0000-0000-0000-0000000000D4}");
    InvRegistry().RegisterInterface(echo, "urn:echo");
    FServer.Script("/echo", parlandor::test::TScriptedResponse::Xml(
                                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<SOAP-ENV:Body><R><Result>back</Result></R></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    FRio.SetURL(FServer.Url("/echo"));
    // QueryInterface returns the proxy made by the record's factory, so the cast to EchoPortType
    // succeeds only if that factory ran.
    auto service = std::dynamic_pointer_cast<EchoPortType>(FRio.QueryInterface(echo.IID));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->Echo(u"there"), u"back");
    ASSERT_EQ(FServer.Requests().size(), 1u);
    // The action travels in quotes, and here it names the operation: 'urn:echo#Echo'.
    EXPECT_EQ(FServer.LastRequest().Header("SOAPAction"), "\"urn:echo#Echo\"");
    EXPECT_NE(FServer.LastRequest().Body.find("<NS1:Echo xmlns:NS1=\"urn:echo\"><text xsi:type=\"xsd:string\">there"),
              std::string::npos);
}

} // namespace
} // namespace parlandor::soap
