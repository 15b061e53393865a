#include "ServiceTestSupport.h"

#include "babelfish_service/ProcessChain.h"
#include "babelfish_service/SoapNames.h"
#include "babelfish_service/TranslationModes.h"
#include "base/PlatformFile.h"
#include "support/SendAll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parlandor::babelfish::test {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string EscapeLikeTheClient(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\r': escaped += "&#13;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

const xmlNode* FindElement(const xmlNode* node, std::string_view localName)
{
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(node->name)) == localName)
            return node;
        if (const xmlNode* inner = FindElement(node->children, localName))
            return inner;
    }
    return nullptr;
}

std::string TextOf(const xmlNode* node)
{
    if (node == nullptr)
        return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

} // namespace

RunningService::RunningService(std::shared_ptr<Translator> translator, ServiceLimits limits)
    : FServer(std::make_unique<BabelFishServer>(std::move(translator), limits))
{
    FPort = FServer->Bind("127.0.0.1", 0);
    FServer->Start();
}

RunningService::~RunningService()
{
    FServer->Stop();
}

std::string HttpResponse::Header(const std::string& lowerName) const
{
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? std::string() : it->second;
}

RawClient::RawClient(int port)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port << ": " << platform::SysErrorMessage(errno);
    int on = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawClient::~RawClient()
{
    ::close(FSocket);
}

bool RawClient::Send(std::string_view bytes)
{
    return test_support::SendAll(FSocket, bytes);
}

RawClient::Received RawClient::Receive(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{FSocket, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        return Received::Nothing;
    char buffer[65536];
    ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
    if (n <= 0)
        return Received::End;  // end of stream or reset
    FReceived.append(buffer, static_cast<std::size_t>(n));
    return Received::Data;
}

bool RawClient::Fill(std::chrono::steady_clock::time_point deadline)
{
    return Receive(deadline) == Received::Data;
}

std::optional<HttpResponse> RawClient::ReadResponse(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t headerEnd;
    while ((headerEnd = FReceived.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(deadline))
            return std::nullopt;
    }
    HttpResponse response;
    std::string_view head(FReceived.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view statusLine = head.substr(0, lineEnd);
    if (statusLine.size() < 12)
        return std::nullopt;
    response.Status = std::stoi(std::string(statusLine.substr(9, 3)));
    while (lineEnd != std::string_view::npos) {
        std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string value(line.substr(colon + 1));
        value.erase(0, value.find_first_not_of(' '));
        response.Headers[Lower(std::string(line.substr(0, colon)))] = value;
    }
    std::size_t length = std::stoul(response.Header("content-length").empty() ? "0" : response.Header("content-length"));
    std::size_t bodyStart = headerEnd + 4;
    while (FReceived.size() < bodyStart + length) {
        if (!Fill(deadline))
            return std::nullopt;
    }
    response.Body = FReceived.substr(bodyStart, length);
    FReceived.erase(0, bodyStart + length);
    return response;
}

bool RawClient::ClosedByPeer(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Received received;
    while ((received = Receive(deadline)) == Received::Data) {
    }
    return received == Received::End;
}

std::string CallBody(std::string_view mode, std::string_view text)
{
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:BabelFish "
           "xmlns:NS1=\"urn:xmethodsBabelFish\"><translationmode xsi:type=\"xsd:string\">" +
           EscapeLikeTheClient(mode) + "</translationmode><sourcedata xsi:type=\"xsd:string\">" +
           EscapeLikeTheClient(text) + "</sourcedata></NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string CallRequest(int port, std::string_view body, const RequestHeaders& headers)
{
    std::string request = "POST " + std::string(EndpointPath) + " HTTP/1.1\r\n"
                          "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"
                          "User-Agent: Borland SOAP 1.2\r\n";
    if (!headers.SoapAction.empty())
        request += "SOAPAction: " + headers.SoapAction + "\r\n";
    if (!headers.ContentType.empty())
        request += "Content-Type: " + headers.ContentType + "\r\n";
    request += headers.Extra;
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    return request;
}

std::string GetRequest(std::string_view path, std::string_view host)
{
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: " + std::string(host) +
           "\r\nUser-Agent: Borland SOAP 1.2\r\nAccept: */*\r\n\r\n";
}

SoapAnswer ReadAnswer(const HttpResponse& response)
{
    SoapAnswer answer;
    answer.Status = response.Status;
    answer.ContentType = response.Header("content-type");
    xmlDoc* document = xmlReadMemory(response.Body.data(), static_cast<int>(response.Body.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        ADD_FAILURE() << "the answer is not XML: " << response.Body;
        return answer;
    }
    const xmlNode* root = xmlDocGetRootElement(document);
    if (const xmlNode* fault = FindElement(root, "Fault")) {
        answer.IsFault = true;
        answer.FaultCode = TextOf(FindElement(fault->children, "faultcode"));
        answer.FaultString = TextOf(FindElement(fault->children, "faultstring"));
    } else if (const xmlNode* result = FindElement(root, "return")) {
        answer.Result = TextOf(result);
    } else {
        ADD_FAILURE() << "the answer holds neither a fault nor a return element: " << response.Body;
    }
    xmlFreeDoc(document);
    return answer;
}

SoapAnswer Exchange(int port, std::string_view request)
{
    RawClient client(port);
    client.Send(request);
    std::optional<HttpResponse> response = client.ReadResponse();
    if (!response) {
        ADD_FAILURE() << "no response to: " << request.substr(0, 200);
        return {};
    }
    return ReadAnswer(*response);
}

SoapAnswer Call(int port, std::string_view mode, std::string_view text)
{
    return Exchange(port, CallRequest(port, CallBody(mode, text)));
}

std::string MissingApertium(std::span<const std::string_view> apertiumModes)
{
    std::string missing;
    if (!platform::FileExists("/usr/bin/apertium"))
        return "apertium";
    for (std::string_view mode : apertiumModes) {
        if (!platform::FileExists("/usr/share/apertium/modes/" + std::string(mode) + ".mode"))
            missing += (missing.empty() ? "" : " ") + std::string(PackageOf(mode));
    }
    return missing;
}

std::string ColdApertium(std::span<const std::string_view> apertiumModes, std::string_view text)
{
    std::string result(text);
    for (std::string_view mode : apertiumModes) {
        ProcessResult run = RunProcess({"/usr/bin/apertium", std::string(mode)}, result,
                                       Clock::now() + std::chrono::seconds(120), ChildEnvironment({}));
        EXPECT_FALSE(run.TimedOut) << "apertium " << mode;
        EXPECT_EQ(run.Errors, "") << "apertium " << mode;
        result = run.Output;
    }
    return result;
}

} // namespace parlandor::babelfish::test
