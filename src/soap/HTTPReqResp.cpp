/*
 * Execute and Get share one path: configure a handle with ApplyConnectionOptions and a header
 * list, choose how the body goes out, then RunExchange performs and repeats on credentials
 * demands, turning each libcurl code, refused status, stall or short body into an exception.
 * Execute keeps one handle in FConnection across calls, resets its options after each through
 * TResetOnExit, and drops it on any exception; Get uses a handle that lives only for the call. The
 * header list and body string are locals declared before RunExchange, so they outlive the transfer
 * that points into them.
 */
#include "soap/HTTPReqResp.h"

#include "base/Exception.h"
#include "base/Strings.h"

#include <algorithm>

namespace parlandor::soap {

namespace {

constexpr const char* SInvalidHTTPRequest = "Invalid HTTP Request: Length is 0";
constexpr const char* SInvalidContentType =
    "Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"";
constexpr const char* SSystemFailure = "%s - URL:%s - SOAPAction:%s";
constexpr std::size_t ContentTypeLimit = 256;
constexpr const char* WebProtocols = "http,https";

// 500 passes because SOAP faults arrive with it: 404 is refused, 200 and 500 are kept.
bool IsRefusedStatus(long status) { return status >= 300 && status != 500; }
bool IsCredentialsDemand(long status) { return status == 401 || status == 407; }

// A status the transport refuses: "%s (%d) - '%s'" (reason phrase, status, URL).
ESOAPHTTPException StatusFailure(const THTTPExchange& exchange, const std::string& url)
{
    const long status = exchange.Status();
    // Status line "HTTP/1.1 404 Not Found" for url u gives "Not Found (404) - 'u'" with code 404.
    return ESOAPHTTPException(exchange.Reason() + " (" + std::to_string(status) + ") - '" + url + "'",
                              static_cast<int>(status));
}

ESOAPHTTPException SystemFailure(CURLcode code, const std::string& url, const std::string& actionText)
{
    std::string text = curl_easy_strerror(code);
    // Trailing line breaks go so the composed message stays one line.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return ESOAPHTTPException(FillMessage(SSystemFailure, {text, url, actionText}));
}

// The SOAP action comes from the service description: a line break in it
// must not start a header of its own.
std::string SingleLine(std::string value)
{
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

void Wipe(std::string& secret)
{
    // Volatile writes keep the zeroing from being dropped as dead stores before clear.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

// The reply of a credentials prompt goes into the handle for the next round
// and nowhere else.
CURLcode SupplyCredentials(CURL* handle, long status, TCredentials& credentials)
{
    const bool proxy = status == 407;
    long offered = 0;
    // The bitmask of schemes the peer offered; when none is reported, Basic is used.
    curl_easy_getinfo(handle, proxy ? CURLINFO_PROXYAUTH_AVAIL : CURLINFO_HTTPAUTH_AVAIL, &offered);
    // One offered scheme is answered at once; several are negotiated by libcurl.
    const CURLcode rc = TCurlOptions(handle)
                            .Set(proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, credentials.UserName)
                            .Set(proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, credentials.Password)
                            .Set(proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH,
                                 static_cast<unsigned long>(offered != 0 ? offered : CURLAUTH_BASIC))
                            .Error();
    // libcurl already holds its own copy, so the reply's password is wiped here.
    Wipe(credentials.Password);
    return rc;
}

// Returns the handle to its defaults when a call ends: the connection stays
// in its cache, while credentials and pointers into the call's locals go.
class TResetOnExit {
public:
    explicit TResetOnExit(CURL* handle) : FHandle(handle) {}
    TResetOnExit(const TResetOnExit&) = delete;
    TResetOnExit& operator=(const TResetOnExit&) = delete;
    // Runs on normal return and on exception alike.
    ~TResetOnExit() { curl_easy_reset(FHandle); }

private:
    CURL* FHandle;
};

std::string ReadWhole(TStream& request, std::int64_t total)
{
    // Exactly total bytes are required; a zero read earlier means the stream is shorter than its
    // Size claims.
    std::string body(static_cast<std::size_t>(total), '\0');
    std::size_t done = 0;
    while (done < body.size()) {
        const std::size_t got = request.Read(body.data() + done, body.size() - done);
        if (got == 0)
            throw ESOAPHTTPException(SInvalidHTTPRequest);
        done += got;
    }
    return body;
}

} // namespace

std::string THTTPReqResp::SoapActionText() const
{
    // Empty and soNoValueForEmptySOAPAction not set: the text shows two quotes; otherwise the
    // action as it stands.
    if (SoapAction.empty() && !InvokeOptions.Contains(soNoValueForEmptySOAPAction))
        return "\"\"";
    return SoapAction;
}

void THTTPReqResp::ApplyConnectionOptions(TCurlOptions& options, const std::string& url, const char* agent,
                                          bool verifyCertificates) const
{
    options.Set(CURLOPT_URL, url);
    options.Set(CURLOPT_USERAGENT, agent);
    options.Set(CURLOPT_NOSIGNAL, 1L);
    // The URL comes from the service description: nothing but the web.
    options.Set(CURLOPT_PROTOCOLS_STR, WebProtocols);
    options.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    options.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout.count()));
    options.Set(CURLOPT_SSL_VERIFYPEER, verifyCertificates ? 1L : 0L);
    options.Set(CURLOPT_SSL_VERIFYHOST, verifyCertificates ? 2L : 0L);
    if (!Proxy.empty()) {
        options.Set(CURLOPT_PROXY, Proxy);
        std::string bypass = ProxyByPass;
        // libcurl's no-proxy list is comma-separated: "a;b" becomes "a,b".
        std::replace(bypass.begin(), bypass.end(), ';', ',');
        options.Set(CURLOPT_NOPROXY, bypass);
    }
    if (!UserName.empty()) {
        options.Set(CURLOPT_USERNAME, UserName);
        options.Set(CURLOPT_PASSWORD, Password);
        // CURLAUTH_ANY lets libcurl pick among the schemes the server offers.
        options.Set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
    }
}

void THTTPReqResp::RunExchange(CURL* handle, THTTPExchange& exchange, const std::string& url,
                               const std::string& actionText) const
{
    const bool prompting = static_cast<bool>(OnCredentials);
    // prompting is captured by value, so the decision does not depend on OnCredentials changing
    // later.
    exchange.OnBody = [prompting](long status) {
        if (prompting && IsCredentialsDemand(status))
            return TBodyAction::Discard;  // read to its end, so the connection can carry the next round
        return IsRefusedStatus(status) ? TBodyAction::Refuse : TBodyAction::Keep;
    };
    exchange.OnReceivingData = OnReceivingData;
    if (const CURLcode rc = exchange.SetStallTimeout(StallTimeout); rc != CURLE_OK)
        throw SystemFailure(rc, url, actionText);
    // One pass per round; each credentials reply leads to another Perform on the same exchange.
    for (;;) {
        const CURLcode rc = exchange.Perform();
        // The exchange's flags are checked before rc because a refusal, stall or short body also
        // makes rc fail, and the more specific message wins.
        if (exchange.ShortPiece())
            throw ESOAPHTTPException(SInvalidHTTPRequest);
        if (exchange.BodyRefused())
            throw StatusFailure(exchange, url);
        if (exchange.Stalled())
            throw SystemFailure(CURLE_OPERATION_TIMEDOUT, url, actionText);
        if (rc != CURLE_OK)
            throw SystemFailure(rc, url, actionText);
        const long status = exchange.Status();
        // Without a handler, 401 and 407 fall through to IsRefusedStatus and fail like any refused
        // status.
        if (!(prompting && IsCredentialsDemand(status))) {
            if (IsRefusedStatus(status))
                throw StatusFailure(exchange, url);
            return;
        }
        std::optional<TCredentials> credentials = OnCredentials(static_cast<int>(status));
        if (!credentials)
            throw EAbort(SOperationAborted);
        if (const CURLcode supplied = SupplyCredentials(handle, status, *credentials); supplied != CURLE_OK)
            throw SystemFailure(supplied, url, actionText);
    }
}

void THTTPReqResp::Execute(TStream& request, TStream& response)
{
    const std::string actionText = SoapActionText();
    try {
        // The handle is created lazily and reused while calls succeed.
        if (!FConnection) {
            FConnection = NewCurlEasy();
            if (!FConnection)
                throw SystemFailure(CURLE_FAILED_INIT, URL, actionText);
        }
        CURL* handle = FConnection.get();
        TResetOnExit reset(handle);
        THTTPExchange exchange(handle, response);
        TCurlOptions options(handle);
        ApplyConnectionOptions(options, URL, Agent.c_str(), !InvokeOptions.Contains(soIgnoreInvalidCerts));

        TCurlHeaderList headers;
        bool listed = true;
        if (!InvokeOptions.Contains(soNoSOAPActionHeader)) {
            // Three forms: no header, "SOAPAction;" for an empty value, or the quoted action.
            if (SoapAction.empty() && InvokeOptions.Contains(soNoValueForEmptySOAPAction))
                listed = headers.Append("SOAPAction;");  // libcurl's way to send a header without a value
            else
                listed = headers.Append("SOAPAction: \"" + SingleLine(SoapAction) + "\"");
        }
        // && stops after the first failed append, so one check covers every header.
        listed = listed && headers.Append(UseUTF8InHeader ? "Content-Type: text/xml; charset=\"utf-8\""
                                                          : "Content-Type: text/xml");
        // libcurl's own additions, which the SOAP POST does not carry.
        listed = listed && headers.Append("Accept:") && headers.Append("Expect:");
        if (!listed)
            throw SystemFailure(CURLE_OUT_OF_MEMORY, URL, actionText);
        options.Set(CURLOPT_HTTPHEADER, headers.Get());
        options.Set(CURLOPT_POST, 1L);

        // The body runs from the current position; max turns a position past the end into 0.
        const std::int64_t total = std::max<std::int64_t>(0, request.Size() - request.Position());
        std::string body;
        // At or below 32768 bytes the body is read into memory; 100000 bytes would go out in
        // pieces of 32768.
        if (total <= static_cast<std::int64_t>(MaxSinglePostSize)) {
            body = ReadWhole(request, total);
            if (const CURLcode rc = exchange.SendBody(body); rc != CURLE_OK)
                throw SystemFailure(rc, URL, actionText);
        } else {
            exchange.OnPostingData = OnPostingData;
            if (const CURLcode rc = exchange.StreamBody(request, total, MaxSinglePostSize); rc != CURLE_OK)
                throw SystemFailure(rc, URL, actionText);
        }
        // TCurlOptions keeps the first refusal, so one check after all settings covers them.
        if (options.Error() != CURLE_OK)
            throw SystemFailure(options.Error(), URL, actionText);

        if (OnBeforePost)
            OnBeforePost(*this);
        RunExchange(handle, exchange, URL, actionText);

        // Capped at 256 characters to bound the message; only exact text/plain or text/html is
        // rejected.
        const std::string contentType = exchange.ContentType().substr(0, ContentTypeLimit);
        const std::string lowered = AsciiLowerCase(contentType);
        if (lowered == "text/plain" || lowered == "text/html")
            throw ESOAPHTTPException(FillMessage(SInvalidContentType, {contentType}));
    } catch (...) {
        // A failed exchange leaves the connection in no known state.
        FConnection.reset();
        throw;
    }
}

void THTTPReqResp::Get(const std::string& location, TStream& response)
{
    // The fetch runs as a transport of its own would, whose action is empty.
    const std::string actionText = "\"\"";
    // The handle is freed on return, so no reset is needed.
    TCurlEasy connection = NewCurlEasy();
    if (!connection)
        throw SystemFailure(CURLE_FAILED_INIT, location, actionText);
    CURL* handle = connection.get();
    THTTPExchange exchange(handle, response);
    TCurlOptions options(handle);
    // Certificates are always checked here, and the default agent is used whatever Agent holds.
    ApplyConnectionOptions(options, location, DefaultAgent, true);

    TCurlHeaderList headers;
    if (!headers.Append("Accept: */*"))
        throw SystemFailure(CURLE_OUT_OF_MEMORY, location, actionText);
    options.Set(CURLOPT_HTTPHEADER, headers.Get());
    options.Set(CURLOPT_HTTPGET, 1L);
    // A moved document is followed, on the web only.
    options.Set(CURLOPT_FOLLOWLOCATION, 1L);
    // At most 10 redirects, each only to http or https.
    options.Set(CURLOPT_MAXREDIRS, 10L);
    options.Set(CURLOPT_REDIR_PROTOCOLS_STR, WebProtocols);
    if (options.Error() != CURLE_OK)
        throw SystemFailure(options.Error(), location, actionText);

    RunExchange(handle, exchange, location, actionText);
}

} // namespace parlandor::soap
