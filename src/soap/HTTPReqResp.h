#pragma once
// The SOAP client's HTTP transport: POSTs a request body to the endpoint with
// its SOAP action and checks the response, and GETs documents such as the
// service description. Everything runs on the calling thread; a transport is
// not shared between threads.
#include "base/Stream.h"
#include "soap/CurlHandle.h"
#include "soap/HTTPExchange.h"
#include "soap/SOAPHTTPException.h"
#include "soap/SOAPInvokeOptions.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace parlandor::soap {

struct TCredentials {
    std::string UserName;
    std::string Password;
};

class THTTPReqResp {
public:
    static constexpr const char* DefaultAgent = "Borland SOAP 1.2";
    // Bodies above this size are announced with their length and written in
    // pieces of at most this size.
    static constexpr std::size_t MaxSinglePostSize = 32768;

    std::string Agent = DefaultAgent;
    bool UseUTF8InHeader = false;
    // Certificates are checked unless soIgnoreInvalidCerts is included.
    TSOAPInvokeOptions InvokeOptions{soAutoCheckAccessPointViaUDDI};
    // Used when the server asks for credentials.
    std::string UserName;
    std::string Password;
    // Empty: the proxy settings of the environment apply.
    std::string Proxy;
    // Hosts reached without the proxy, separated by ';' or ','.
    std::string ProxyByPass;

    // The action without quotes; the header quotes it.
    std::string SoapAction;
    std::string URL;

    std::chrono::milliseconds ConnectTimeout{60000};
    // An exchange that moves no byte for this long once connected fails
    // (checked about once a second); zero: never.
    std::chrono::milliseconds StallTimeout{30000};

    // Asked when the server (401) or the proxy (407) demands credentials; the
    // request is sent again with what it returns. nullopt cancels the call
    // (EAbort "Operation aborted"). Without a handler such a status fails
    // like any other.
    std::function<std::optional<TCredentials>(int status)> OnCredentials;
    // Fired before a POST is sent.
    std::function<void(THTTPReqResp&)> OnBeforePost;
    // After each piece of a body above MaxSinglePostSize: bytes sent, total.
    TTransferEvent OnPostingData;
    // After each piece of a response body: bytes read, announced total or -1.
    TTransferEvent OnReceivingData;

    // POSTs the request stream, from its position to its end, to URL with
    // SoapAction and writes the response body into response. Opens the
    // connection when none is open; keeps it open after a successful exchange
    // and closes it after a failed one.
    void Execute(TStream& request, TStream& response);

    // GETs the document at location on a connection of its own, closed
    // afterwards, with the default user agent and "Accept: */*"; uses this
    // transport's credentials, proxy and time-outs.
    void Get(const std::string& location, TStream& response);

private:
    void ApplyConnectionOptions(TCurlOptions& options, const std::string& url, const char* agent,
                                bool verifyCertificates) const;
    void RunExchange(CURL* handle, THTTPExchange& exchange, const std::string& url,
                     const std::string& actionText) const;
    // The action as the failure messages show it: "" in quotes when empty.
    std::string SoapActionText() const;

    TCurlEasy FConnection;
};

} // namespace parlandor::soap
