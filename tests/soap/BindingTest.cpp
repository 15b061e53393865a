// THTTPRIO against a real server on 127.0.0.1: the service description, the
// choice of service and port, the action and namespace it yields, the hooks
// and the failures of each step of a call.
#include "SoapTestDocuments.h"
#include "TestHttpServer.h"
#include "WsdlDocuments.h"
#include "app/service/BabelFishService.h"
#include "soap/HTTPRIO.h"
#include "soap/SOAPExceptions.h"
#include "soap/SOAPHTTPException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace parlandor::soap {
namespace {

using namespace parlandor::soap::test;
using parlandor::test::TRecordedRequest;
using parlandor::test::TScriptedResponse;
using parlandor::test::TTestHttpServer;

// The directory of this path is also the base that relative imports resolve against. That is why
// "imports/service.wsdl" is scripted under "/sd/2001/".
const std::string kWsdlPath = "/sd/2001/BabelFishService.wsdl";
const std::string kEndpointPath = "/perl/soaplite.cgi";

// An empty ClassName means the call returned normally and Result holds its value.
struct Outcome {
    std::string ClassName;
    std::string Message;
    WideString Result;
};

class Binding : public ::testing::Test {
protected:
    // Sets connect and stall times for the client's HTTP node. The hooks record their order in
    // FEvents, and the request hook keeps the text it was given.
    void SetUp() override
    {
        FRio.HTTPWebNode().ConnectTimeout = std::chrono::seconds(5);
        FRio.HTTPWebNode().StallTimeout = std::chrono::seconds(10);
        FRio.OnBeforeExecute = [this](const std::string& methodName, WideString& request) {
            FEvents.push_back("before " + methodName);
            FSeenRequest = request;
        };
        FRio.OnAfterExecute = [this](const std::string& methodName, TStream&) {
            FEvents.push_back("after " + methodName);
        };
    }

    std::string WsdlUrl() const { return FServer.Url(kWsdlPath); }
    std::string Endpoint() const { return FServer.Url(kEndpointPath); }

    // Scripts the description at kWsdlPath, then points the client at its URL.
    void ServeWsdl(const std::string& wsdl)
    {
        FServer.Script(kWsdlPath, TScriptedResponse::Xml(wsdl));
        FRio.SetWSDLLocation(WsdlUrl());
    }
    void ServeAnswer(const std::string& body, int status = 200)
    {
        FServer.Script(kEndpointPath, TScriptedResponse::Xml(body, status));
    }

    // Builds the port type through As<> and calls BabelFish with mode "en_fr".
    WideString Call(const WideString& text = u"Hello")
    {
        return FRio.As<BabelFishPortType>()->BabelFish(u"en_fr", text);
    }
    // Turns an Exception into its class name and message. Exceptions of other types still
    // propagate.
    Outcome TryCall(const WideString& text = u"Hello")
    {
        try {
            return {"", "", Call(text)};
        } catch (const Exception& e) {
            return {e.ClassName(), e.Message(), {}};
        }
    }

    // Keeps the recorded requests with the given method and path, in the order they were received.
    std::vector<TRecordedRequest> Requests(const std::string& method, const std::string& path) const
    {
        std::vector<TRecordedRequest> result;
        for (const TRecordedRequest& request : FServer.Requests())
            if (request.Method == method && request.Path == path)
                result.push_back(request);
        return result;
    }
    std::vector<TRecordedRequest> Posts() const { return Requests("POST", kEndpointPath); }
    std::size_t WsdlGets() const { return Requests("GET", kWsdlPath).size(); }

    // The body the client is expected to send, built by the same converter so only the namespace
    // and text differ between cases.
    std::string ExpectedRequest(const std::string& namespaceURI = "urn:xmethodsBabelFish",
                                const std::string& text = "Hello") const
    {
        return TOPToSoapDomConvert().BuildRequest("BabelFish", namespaceURI,
                                                  {{"translationmode", u"en_fr"}, {"sourcedata", Utf8ToWide(text)}})
            .Data();
    }

    TTestHttpServer FServer;  // outlives the client, whose connection it would wait for
    THTTPRIO FRio;
    std::vector<std::string> FEvents;
    WideString FSeenRequest;
};

// The description has both an HTTP GET port and a SOAP port. Only the SOAP port may be chosen and
// posted to.
TEST_F(Binding, CallUsesTheSoapPortNotTheHttpGetPort)
{
    ServeWsdl(Definitions(kMessagesAndPortType + SoapBinding() + kHttpGetBinding +
                          Service("BabelFishService", HttpGetPort("BabelFishHttpGet", FServer.Url("/get")) +
                                                          SoapPort("BabelFishPort", Endpoint()))));
    ServeAnswer(ReturnText("Bonjour"));

    EXPECT_EQ(Call(), u"Bonjour");

    ASSERT_EQ(Posts().size(), 1u);
    const TRecordedRequest post = Posts().front();
    // The header value is quoted, in the form namespace#operation.
    EXPECT_EQ(post.Header("SOAPAction"), "\"urn:xmethodsBabelFish#BabelFish\"");
    EXPECT_EQ(post.Body, ExpectedRequest());
    EXPECT_EQ(FRio.Service(), "BabelFishService");
    EXPECT_EQ(FRio.Port(), "BabelFishPort");
    // Each hook fires once, the request hook first.
    EXPECT_EQ(FEvents, (std::vector<std::string>{"before BabelFish", "after BabelFish"}));
    // The HTTP GET port's path must never be requested.
    EXPECT_TRUE(Requests("GET", "/get").empty());
}

// An uppercase scheme is accepted, and the query string is kept in the request target.
TEST_F(Binding, EndpointWithQueryAndUppercaseScheme)
{
    const std::string endpoint = "HTTP://127.0.0.1:" + std::to_string(FServer.Port()) + kEndpointPath + "?x=1";
    ServeWsdl(BabelFishWsdl(endpoint));
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Target, kEndpointPath + "?x=1");
}

// One way that choosing or checking the endpoint can fail.
struct EndpointFailureCase {
    const char* Name;
    std::string (*Wsdl)(const std::string& endpoint);
    // %E stands for the endpoint, %W for the description's location.
    std::string Message;
    friend void PrintTo(const EndpointFailureCase& c, std::ostream* os) { *os << c.Name; }
};

std::string Fill(std::string text, const std::string& endpoint, const std::string& wsdl)
{
    for (auto [key, value] : {std::pair{std::string("%E"), endpoint}, std::pair{std::string("%W"), wsdl}})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

class BindingEndpointFailure : public Binding, public ::testing::WithParamInterface<EndpointFailureCase> {};

// These failures happen before any hook fires and before any POST is sent.
TEST_P(BindingEndpointFailure, FailsBeforeAnyHookWithItsMessage)
{
    ServeWsdl(GetParam().Wsdl(Endpoint()));
    ServeAnswer(ReturnText("never"));

    Outcome outcome = TryCall();

    EXPECT_EQ(outcome.ClassName, "ESOAPHTTPException");
    EXPECT_EQ(outcome.Message, Fill(GetParam().Message, Endpoint(), WsdlUrl()));
    EXPECT_TRUE(FEvents.empty());
    EXPECT_TRUE(Posts().empty());
}

// The message names the service and port chosen so far. With two services neither is chosen
// (''/''), and two SOAP ports in one service leave only the port empty. A service with only an
// HTTP GET port has no SOAP port. A port without a soap:address and an empty location both name
// the port they chose. A non-http scheme fails with a message quoting the URL.
INSTANTIATE_TEST_SUITE_P(
    Table, BindingEndpointFailure,
    ::testing::Values(
        EndpointFailureCase{
            "TwoServices",
            [](const std::string& endpoint) {
                return Definitions(kMessagesAndPortType + SoapBinding() + Service("One", SoapPort("P1", endpoint)) +
                                   Service("Two", SoapPort("P2", endpoint)));
            },
            "Unable to retrieve the URL endpoint for Service/Port ''/'' from WSDL '%W'"},
        EndpointFailureCase{
            "TwoSoapPorts",
            [](const std::string& endpoint) {
                return Definitions(kMessagesAndPortType + SoapBinding() +
                                   Service("BabelFishService", SoapPort("P1", endpoint) + SoapPort("P2", endpoint)));
            },
            "Unable to retrieve the URL endpoint for Service/Port 'BabelFishService'/'' from WSDL '%W'"},
        EndpointFailureCase{
            "OnlyAnHttpGetPort",
            [](const std::string& endpoint) {
                return Definitions(kMessagesAndPortType + kHttpGetBinding +
                                   Service("BabelFishService", HttpGetPort("G", endpoint)));
            },
            "Unable to retrieve the URL endpoint for Service/Port 'BabelFishService'/'' from WSDL '%W'"},
        EndpointFailureCase{
            "NoService", [](const std::string&) { return Definitions(kMessagesAndPortType + SoapBinding()); },
            "Unable to retrieve the URL endpoint for Service/Port ''/'' from WSDL '%W'"},
        EndpointFailureCase{
            "PortWithoutSoapAddress",
            [](const std::string&) {
                return Definitions(kMessagesAndPortType + SoapBinding() +
                                   Service("S", "<port name=\"P\" binding=\"tns:BabelFishBinding\"/>"));
            },
            "Unable to retrieve the URL endpoint for Service/Port 'S'/'P' from WSDL '%W'"},
        EndpointFailureCase{"EmptyLocation", [](const std::string&) { return BabelFishWsdl(""); },
                            "Unable to retrieve the URL endpoint for Service/Port 'BabelFishService'/'BabelFishPort' "
                            "from WSDL '%W'"},
        EndpointFailureCase{"FtpScheme", [](const std::string&) { return BabelFishWsdl("ftp://127.0.0.1/x"); },
                            "Invalid url 'ftp://127.0.0.1/x' - only supports 'http' and 'https' schemes"},
        EndpointFailureCase{"NoScheme", [](const std::string&) { return BabelFishWsdl("127.0.0.1:80/soap"); },
                            "Invalid url '127.0.0.1:80/soap' - only supports 'http' and 'https' schemes"}),
    CaseName());

struct ActionCase {
    const char* Name;
    std::string OperationContent;
    std::string SOAPAction;   // header value
    std::string Namespace;    // of the operation element
    friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.Name; }
};

class BindingOperation : public Binding, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(BindingOperation, ActionAndNamespaceComeFromTheDescriptionOrTheRegistry)
{
    ServeWsdl(BabelFishWsdl(Endpoint(), SoapBinding(GetParam().OperationContent)));
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Header("SOAPAction"), GetParam().SOAPAction);
    EXPECT_EQ(Posts().front().Body, ExpectedRequest(GetParam().Namespace));
}

// The fallback header, expected whenever the description gives no non-empty soapAction for the
// operation.
const std::string kDefaultAction = "\"urn:xmethodsBabelFish#BabelFish\"";
// The start of an input with an encoded soap:body, which each case finishes with or without a
// namespace.
const std::string kBodyIn = "<input><soap:body use=\"encoded\" ";
// Only a non-empty soapAction overrides the action, and only a non-empty body namespace overrides
// the namespace. Elements in the SOAP 1.2 namespace are ignored, so that row gets the fallbacks.
INSTANTIATE_TEST_SUITE_P(
    Table, BindingOperation,
    ::testing::Values(
        ActionCase{"FromDescription",
                   "<soap:operation soapAction=\"urn:custom#Op\"/>" + kBodyIn + "namespace=\"urn:custom\"/></input>",
                   "\"urn:custom#Op\"", "urn:custom"},
        ActionCase{"NoSoapActionAttribute", "<soap:operation style=\"rpc\"/>" + kSoapInput, kDefaultAction,
                   "urn:xmethodsBabelFish"},
        ActionCase{"EmptySoapAction", "<soap:operation soapAction=\"\"/>" + kSoapInput, kDefaultAction,
                   "urn:xmethodsBabelFish"},
        ActionCase{"NoSoapOperation", kSoapInput, kDefaultAction, "urn:xmethodsBabelFish"},
        ActionCase{"NoNamespaceAttribute", kSoapOperation + kBodyIn + "/></input>", kDefaultAction,
                   "urn:xmethodsBabelFish"},
        ActionCase{"EmptyNamespace", kSoapOperation + kBodyIn + "namespace=\"\"/></input>", kDefaultAction,
                   "urn:xmethodsBabelFish"},
        ActionCase{"NoInput", kSoapOperation, kDefaultAction, "urn:xmethodsBabelFish"},
        ActionCase{"Soap12ElementsAreNotSoap11",
                   "<s12:operation xmlns:s12=\"http://schemas.xmlsoap.org/wsdl/soap12/\" soapAction=\"urn:x#y\"/>"
                   "<input><s12:body xmlns:s12=\"http://schemas.xmlsoap.org/wsdl/soap12/\" namespace=\"urn:x\"/>"
                   "</input>",
                   kDefaultAction, "urn:xmethodsBabelFish"}),
    CaseName());

struct NameMatchCase {
    const char* Name;
    std::string PortBinding;
    bool Matches;
    friend void PrintTo(const NameMatchCase& c, std::ostream* os) { *os << c.Name; }
};

class BindingNameMatch : public Binding, public ::testing::WithParamInterface<NameMatchCase> {};

// The port's binding attribute is resolved through the namespaces declared in scope. A match makes
// the client use the binding's "urn:found" action and namespace, and no match leaves the
// fallbacks.
TEST_P(BindingNameMatch, PortFindsItsBindingThroughNamespaces)
{
    const std::string operation =
        "<soap:operation soapAction=\"urn:found#BabelFish\"/>" + kBodyIn + "namespace=\"urn:found\"/></input>";
    // The prefixes "o" and "t" are declared on the port itself. "t" maps to the target namespace
    // and "o" to an unrelated one.
    ServeWsdl(Definitions("<!-- o is another namespace, t the target one -->" + SoapBinding(operation) +
                          Service("S", "<port name=\"P\" binding=\"" + GetParam().PortBinding +
                                           "\" xmlns:o=\"urn:other\" xmlns:t=\"" + kTargetNamespace +
                                           "\"><soap:address location=\"" + Endpoint() + "\"/></port>")));
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Header("SOAPAction"),
              GetParam().Matches ? "\"urn:found#BabelFish\"" : kDefaultAction);
    EXPECT_EQ(Posts().front().Body, ExpectedRequest(GetParam().Matches ? "urn:found" : "urn:xmethodsBabelFish"));
}

// An unprefixed name matches, and a different prefix for the same URI matches. The local name is
// compared case-sensitively, so "BabelFishbinding" does not match.
INSTANTIATE_TEST_SUITE_P(Table, BindingNameMatch,
                         ::testing::Values(NameMatchCase{"TargetNamespacePrefix", "tns:BabelFishBinding", true},
                                           NameMatchCase{"OtherPrefixSameNamespace", "t:BabelFishBinding", true},
                                           NameMatchCase{"NoPrefix", "BabelFishBinding", true},
                                           NameMatchCase{"OtherNamespace", "o:BabelFishBinding", false},
                                           NameMatchCase{"OtherLocalName", "tns:BabelFishbinding", false}),
                         CaseName());

// Two calls need only one GET of the description.
TEST_F(Binding, DescriptionIsLoadedOnceAndKept)
{
    ServeWsdl(BabelFishWsdl(Endpoint()));
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(WsdlGets(), 1u);
    EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(Binding, FailedLoadIsRetriedByTheNextCall)
{
    FRio.SetWSDLLocation(WsdlUrl());  // nothing served yet: 404
    ServeAnswer(ReturnText("ok"));
    // A 404 for the description surfaces as the base class "Exception", and the failed load is not
    // kept.
    EXPECT_EQ(TryCall().ClassName, "Exception");
    EXPECT_EQ(WsdlGets(), 1u);

    // With the description now served, the next call loads it (second GET) and the call after that
    // reuses it.
    FServer.Script(kWsdlPath, TScriptedResponse::Xml(BabelFishWsdl(Endpoint())));
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(WsdlGets(), 2u);
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(WsdlGets(), 2u);
}

// Setting a new location clears Service and Port at once. The next call loads the new description
// and chooses again.
TEST_F(Binding, SettingTheLocationUnloadsAndForgetsTheChoices)
{
    ServeWsdl(BabelFishWsdl(Endpoint()));
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(FRio.Service(), "BabelFishService");

    const std::string secondEndpoint = "/second";
    FServer.Script("/second.wsdl",
                   TScriptedResponse::Xml(Definitions(kMessagesAndPortType + SoapBinding() +
                                                      Service("Second", SoapPort("P2", FServer.Url(secondEndpoint))))));
    FServer.Script(secondEndpoint, TScriptedResponse::Xml(ReturnText("two")));
    FRio.SetWSDLLocation(FServer.Url("/second.wsdl"));
    EXPECT_EQ(FRio.Service(), "");
    EXPECT_EQ(FRio.Port(), "");

    EXPECT_EQ(Call(), u"two");
    EXPECT_EQ(FRio.Service(), "Second");
    EXPECT_EQ(FRio.Port(), "P2");
    EXPECT_EQ(Requests("GET", "/second.wsdl").size(), 1u);
}

// Service and port given by hand are used without choosing. Two SOAP ports would otherwise fail,
// as in the "TwoSoapPorts" case. The single POST to kEndpointPath shows that P2 was used.
TEST_F(Binding, GivenServiceAndPortAreUsedAsTheyAre)
{
    ServeWsdl(Definitions(kMessagesAndPortType + SoapBinding() +
                          Service("BabelFishService", SoapPort("P1", FServer.Url("/one")) + SoapPort("P2", Endpoint()))));
    FRio.SetService("BabelFishService");
    FRio.SetPort("P2");
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    EXPECT_EQ(Posts().size(), 1u);
}

// An empty 200 answer; the length is stated, or the client would wait for the
// connection to close.
TScriptedResponse EmptyDocument()
{
    // A body-less XML answer whose headers are replaced with just Content-Length 0.
    TScriptedResponse response = TScriptedResponse::Xml("");
    response.Headers = {{"Content-Length", "0"}};
    return response;
}

struct LoadFailureCase {
    const char* Name;
    TScriptedResponse Response;
    std::string InnerMessage;  // %U stands for the description's URL; empty: only the prefix is checked
    friend void PrintTo(const LoadFailureCase& c, std::ostream* os) { *os << c.Name; }
};

class BindingLoadFailure : public Binding, public ::testing::WithParamInterface<LoadFailureCase> {};

// Load failures are wrapped as "Unable to load WSDL File/Location: <url>.  Error [<inner>]", with
// two spaces before "Error".
TEST_P(BindingLoadFailure, IsWrappedAndFiresNoHook)
{
    FServer.Script(kWsdlPath, GetParam().Response);
    FRio.SetWSDLLocation(WsdlUrl());

    Outcome outcome = TryCall();

    EXPECT_EQ(outcome.ClassName, "Exception");
    const std::string prefix = "Unable to load WSDL File/Location: " + WsdlUrl() + ".  Error [";
    EXPECT_TRUE(outcome.Message.starts_with(prefix)) << outcome.Message;
    EXPECT_TRUE(outcome.Message.ends_with("]")) << outcome.Message;
    if (!GetParam().InnerMessage.empty()) {
        // Only the description's URL is filled in. The endpoint placeholder gets an empty string.
        EXPECT_EQ(outcome.Message, prefix + Fill(GetParam().InnerMessage, "", WsdlUrl()) + "]");
    }
    EXPECT_TRUE(FEvents.empty());
    EXPECT_TRUE(Posts().empty());
}

// For "NotXml" and "Doctype" only the wrapping is checked, since their inner text comes from the
// parser.
INSTANTIATE_TEST_SUITE_P(
    Table, BindingLoadFailure,
    ::testing::Values(LoadFailureCase{"NotFound", TScriptedResponse::Text("gone", 404), "Not Found (404) - '%W'"},
                      LoadFailureCase{"EmptyDocument", EmptyDocument(), "Empty document"},
                      LoadFailureCase{"NotXml", TScriptedResponse::Xml("<definitions>"), ""},
                      LoadFailureCase{"Doctype", TScriptedResponse::Xml("<!DOCTYPE d><definitions/>"), ""}),
    CaseName());

TEST_F(Binding, LoadFailureCarriesTheParserMessage)
{
    FServer.Script(kWsdlPath, TScriptedResponse::Xml("<definitions>"));
    FRio.SetWSDLLocation(WsdlUrl());
    Outcome outcome = TryCall();
    // The parser's message gives the line number and that line's text, separated by CR LF, just
    // before the closing bracket.
    EXPECT_NE(outcome.Message.find("\r\nLine: 1\r\n<definitions>]"), std::string::npos) << outcome.Message;
}

class BindingLocalFile : public Binding {
protected:
    // Removes the fixture's own directory and everything Write put in it.
    void TearDown() override { std::filesystem::remove_all(FDirectory); }

    std::string Write(const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories(FDirectory);
        std::string path = (FDirectory / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The directory name comes from the fixture object's address, so fixtures alive at the same
    // time use different directories.
    std::filesystem::path FDirectory = std::filesystem::temp_directory_path() /
                                       ("parlandor-wsdl-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

TEST_F(BindingLocalFile, LocationIsTrimmedAndReadFromTheFile)
{
    std::string path = Write("service.wsdl", BabelFishWsdl(Endpoint()));
    // Leading spaces and tabs and the trailing CR LF must be trimmed before the file is opened.
    FRio.SetWSDLLocation(" \t" + path + "\r\n");
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
}

TEST_F(BindingLocalFile, MissingAndEmptyFilesFailToLoad)
{
    const std::string missing = (FDirectory / "missing.wsdl").string();
    FRio.SetWSDLLocation(missing);
    Outcome outcome = TryCall();
    EXPECT_EQ(outcome.ClassName, "Exception");
    // Only the start is compared, because the rest of the open failure's text is not fixed here.
    EXPECT_TRUE(outcome.Message.starts_with("Unable to load WSDL File/Location: " + missing +
                                            ".  Error [Cannot open file \"" + missing + "\". "))
        << outcome.Message;

    std::string empty = Write("empty.wsdl", "");
    FRio.SetWSDLLocation(empty);
    // An empty file gives the same "Empty document" inner message as an empty HTTP answer.
    EXPECT_EQ(TryCall().Message, "Unable to load WSDL File/Location: " + empty + ".  Error [Empty document]");
    EXPECT_TRUE(FEvents.empty());
}

// The main document has no binding, so the binding comes from the import. The import's location is
// resolved against the main file's directory. Its "urn:imported" action and namespace show which
// binding was used.
TEST_F(BindingLocalFile, ImportsAreSearchedAfterTheImporterAndRelativeToIt)
{
    Write("bindings.wsdl", Definitions(SoapBinding("<soap:operation soapAction=\"urn:imported#BabelFish\"/>" +
                                                   kBodyIn + "namespace=\"urn:imported\"/></input>")));
    std::string main = Write("main.wsdl", Definitions("<import namespace=\"" + kTargetNamespace +
                                                      "\" location=\"bindings.wsdl\"/>" + kMessagesAndPortType +
                                                      Service("S", SoapPort("P", Endpoint()))));
    FRio.SetWSDLLocation(main);
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Header("SOAPAction"), "\"urn:imported#BabelFish\"");
    EXPECT_EQ(Posts().front().Body, ExpectedRequest("urn:imported"));
}

TEST_F(Binding, ImportedDocumentsAreFetchedAfreshForEverySearch)
{
    // The main document binds; its import (relative URL) holds the service;
    // the import imports the main document back, which must not loop.
    ServeWsdl(Definitions("<import location=\"imports/service.wsdl\"/>" + kMessagesAndPortType + SoapBinding()));
    // Scripted at the path the relative location resolves to under the main document's directory.
    // Its own "../" import points back to the main document.
    FServer.Script("/sd/2001/imports/service.wsdl",
                   TScriptedResponse::Xml(Definitions("<import location=\"../BabelFishService.wsdl\"/>" +
                                                      Service("S", SoapPort("P", Endpoint())))));
    ServeAnswer(ReturnText("ok"));

    EXPECT_EQ(Call(), u"ok");
    // The import is fetched at least once during the first call.
    const std::size_t importGetsAfterFirstCall = Requests("GET", "/sd/2001/imports/service.wsdl").size();
    EXPECT_GE(importGetsAfterFirstCall, 1u);
    EXPECT_EQ(Call(), u"ok");
    // The second call fetches the import again, although the main description was loaded only
    // once.
    EXPECT_GT(Requests("GET", "/sd/2001/imports/service.wsdl").size(), importGetsAfterFirstCall);
    EXPECT_EQ(Posts().size(), 2u);
    ASSERT_FALSE(Posts().empty());
    EXPECT_EQ(Posts().front().Header("SOAPAction"), kDefaultAction);
}

// A 404 on an import fails the whole call. The message names the import's URL, not the main
// description's.
TEST_F(Binding, ImportThatCannotBeLoadedFailsTheCall)
{
    ServeWsdl(Definitions("<import location=\"" + FServer.Url("/missing.wsdl") + "\"/>" + kMessagesAndPortType +
                          SoapBinding() + Service("S", SoapPort("P", Endpoint()))));
    Outcome outcome = TryCall();
    EXPECT_EQ(outcome.ClassName, "Exception");
    EXPECT_EQ(outcome.Message, "Unable to load WSDL File/Location: " + FServer.Url("/missing.wsdl") +
                                   ".  Error [Not Found (404) - '" + FServer.Url("/missing.wsdl") + "']");
    EXPECT_TRUE(FEvents.empty());
}

struct HookCase {
    const char* Name;
    TScriptedResponse Answer;
    std::string ClassName;
    std::vector<std::string> Events;
    friend void PrintTo(const HookCase& c, std::ostream* os) { *os << c.Name; }
};

class BindingHooks : public Binding, public ::testing::WithParamInterface<HookCase> {};

TEST_P(BindingHooks, FireAccordingToWhereTheCallFails)
{
    ServeWsdl(BabelFishWsdl(Endpoint()));
    FServer.Script(kEndpointPath, GetParam().Answer);
    // An empty expected class name means the call returned.
    EXPECT_EQ(TryCall().ClassName, GetParam().ClassName);
    EXPECT_EQ(FEvents, GetParam().Events);
}

const std::vector<std::string> kBoth{"before BabelFish", "after BabelFish"};
const std::vector<std::string> kBeforeOnly{"before BabelFish"};
// With a fault, an unreadable body or an answer without a result, both hooks fire before the error
// is raised. A 404 status or a text/html answer is refused with only the request hook fired.
INSTANTIATE_TEST_SUITE_P(
    Table, BindingHooks,
    ::testing::Values(
        HookCase{"Success", TScriptedResponse::Xml(ReturnText("ok")), "", kBoth},
        HookCase{"FaultWithStatus500", TScriptedResponse::Xml(Fault("Server busy"), 500), "ERemotableException",
                 kBoth},
        HookCase{"Unreadable", TScriptedResponse::Xml("<oops"), "EDOMParseError", kBoth},
        HookCase{"NoResult", TScriptedResponse::Xml(BabelFishResponse("<a/><b/>")), "ESOAPDomConvertError", kBoth},
        HookCase{"RefusedStatus", TScriptedResponse::Text("nope", 404), "ESOAPHTTPException", kBeforeOnly},
        HookCase{"RefusedContentType", TScriptedResponse::Text("<html/>", 200, "text/html"), "ESOAPHTTPException",
                 kBeforeOnly}),
    CaseName());

TEST_F(Binding, FaultMessageIsTheFaultString)
{
    ServeWsdl(BabelFishWsdl(Endpoint()));
    ServeAnswer(Fault("Server busy"), 500);
    Outcome outcome = TryCall();
    EXPECT_EQ(outcome.ClassName, "ERemotableException");
    // The exception message is the fault's string.
    EXPECT_EQ(outcome.Message, "Server busy");
}

TEST_F(Binding, RefusedConnectionFiresOnlyTheRequestHook)
{
    // Takes the port of a server that is destroyed at once, to get a local address whose
    // connection fails.
    int closedPort;
    {
        TTestHttpServer gone;
        closedPort = gone.Port();
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(closedPort) + "/soap";
    ServeWsdl(BabelFishWsdl(endpoint));
    Outcome outcome = TryCall();
    EXPECT_EQ(outcome.ClassName, "ESOAPHTTPException");
    // The message gives the URL and SOAPAction of the failed POST.
    EXPECT_NE(outcome.Message.find(" - URL:" + endpoint + " - SOAPAction:"), std::string::npos)
        << outcome.Message;
    EXPECT_EQ(FEvents, kBeforeOnly);
}

// The request hook sees the exact request, but whatever it assigns is not sent. The body matches
// the request built without the hook.
TEST_F(Binding, RequestHookSeesTheBytesAndItsChangesAreDiscarded)
{
    ServeWsdl(BabelFishWsdl(Endpoint()));
    ServeAnswer(ReturnText("ok"));
    FRio.OnBeforeExecute = [this](const std::string&, WideString& request) {
        FSeenRequest = request;
        request = u"<garbage/>";
    };
    // UTF-8 text with XML-special characters, so escaping and encoding both show up in the body.
    const std::string text = "caf\xc3\xa9 & <\xe2\x82\xac>";
    EXPECT_EQ(Call(Utf8ToWide(text)), u"ok");

    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Body, ExpectedRequest("urn:xmethodsBabelFish", text));
    // One character per byte: back through the code page gives the bytes sent.
    EXPECT_EQ(FSeenRequest.size(), Posts().front().Body.size());
    // Converting the hook's text back through the code page gives exactly the bytes posted.
    EXPECT_EQ(WideToAnsi(FSeenRequest), Posts().front().Body);
}

TEST_F(Binding, ResponseHookStreamPositionRules)
{
    const std::string answer = ReturnText("Bonjour");
    ServeWsdl(BabelFishWsdl(Endpoint()));
    ServeAnswer(answer);
    std::string fromCurrentPosition;
    std::string fromStart;
    FRio.OnAfterExecute = [&](const std::string&, TStream& response) {
        char buffer[64];
        // Reading from where the stream stands gives nothing: the hook receives the stream
        // positioned at its end.
        fromCurrentPosition.assign(buffer, response.Read(buffer, sizeof buffer));
        // Rewinds and reads the whole answer, which must equal what the server sent.
        response.SetPosition(0);
        fromStart.resize(static_cast<std::size_t>(response.Size()));
        response.ReadBuffer(fromStart.data(), fromStart.size());
        response.SetPosition(response.Size() / 2);  // wherever it is left, the client reads from the start
    };
    EXPECT_EQ(Call(), u"Bonjour");
    EXPECT_EQ(fromCurrentPosition, "");
    EXPECT_EQ(fromStart, answer);
}

// With no description set, the URL is posted to directly with the fallback action and namespace.
TEST_F(Binding, WithoutDescriptionTheUrlIsTheEndpoint)
{
    FRio.SetURL(Endpoint());
    ServeAnswer(ReturnText("ok"));
    EXPECT_EQ(Call(), u"ok");
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts().front().Header("SOAPAction"), kDefaultAction);
    EXPECT_EQ(Posts().front().Body, ExpectedRequest());
}

} // namespace
} // namespace parlandor::soap
