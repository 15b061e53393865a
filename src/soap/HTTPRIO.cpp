/*
 * Implements the SOAP client: QueryInterface builds a proxy through the invoke registry and binds
 * the client to one interface, and every proxy call lands in Invoke. Invoke builds the request
 * with FConverter, takes action and endpoint from the service description when WSDLLocation is
 * set, otherwise from the registry and URL, posts through FHTTPWebNode and parses the response.
 * The description view downloads through FetchDocument, which copies FHTTPWebNode's credentials,
 * proxy and time-outs into a fresh transport.
 */
#include "HTTPRIO.h"

#include "InvokeRegistry.h"
#include "SOAPHTTPException.h"

namespace parlandor::soap {

THTTPRIO::THTTPRIO()
    : FWSDLView([this](const std::string& url, TStream& body) { FetchDocument(url, body); })
{
}

std::shared_ptr<IInvokable> THTTPRIO::QueryInterface(const TGUID& iid)
{
    // Once bound, any other interface is refused before the registry is asked.
    if (FBoundIID && !(*FBoundIID == iid))
        throw EIntfCastError(SIntfCastError);
    const TIntfMetaData* info = InvRegistry().GetInterfaceInfoByGUID(iid);
    // Without methods or a proxy factory the interface cannot be called, so it is refused.
    if (info == nullptr || info->Methods.empty() || !info->CreateProxy)
        throw EIntfCastError(SIntfCastError);
    std::shared_ptr<IInvokable> object = info->CreateProxy(*this);
    // The binding and default action are recorded only after the proxy was created, so a failed
    // query leaves the client unbound.
    FBoundIID = iid;
    FHTTPWebNode.SoapAction = InvRegistry().GetActionURIOfIID(iid, std::string());
    return object;
}

void THTTPRIO::FetchDocument(const std::string& url, TStream& body)
{
    THTTPReqResp transport;
    transport.UserName = FHTTPWebNode.UserName;
    transport.Password = FHTTPWebNode.Password;
    transport.Proxy = FHTTPWebNode.Proxy;
    transport.ProxyByPass = FHTTPWebNode.ProxyByPass;
    transport.ConnectTimeout = FHTTPWebNode.ConnectTimeout;
    transport.StallTimeout = FHTTPWebNode.StallTimeout;
    transport.InvokeOptions.Exclude(soIgnoreInvalidCerts);
    transport.Get(url, body);
}

WideString THTTPRIO::Invoke(const TIntfMetaData& intf, const TIntfMethEntry& method,
                            const std::vector<WideString>& args)
{
    const bool described = !WSDLLocation().empty();

    // 1. The request; finding the body namespace loads the description.
    std::string namespaceURI = described ? FWSDLView.BodyNamespace(method.Name) : std::string();
    if (namespaceURI.empty())
        namespaceURI = InvRegistry().GetNamespaceByGUID(intf.IID);
    std::vector<TParamValue> params;
    // Names and values pair up by position; extras on either side are dropped.
    for (std::size_t i = 0; i < method.Params.size() && i < args.size(); ++i)
        params.push_back({method.Params[i].Name, args[i]});
    TMemoryStream request = FConverter.BuildRequest(method.Name, namespaceURI, params);

    // 2. Action and endpoint.
    std::string action;
    std::string endpoint = FURL;
    if (described) {
        // The description must be loaded and a service and port chosen before action and endpoint
        // can be looked up.
        FWSDLView.Load();
        FWSDLView.ChooseServiceAndPort();
        action = FWSDLView.SoapAction(method.Name);
        endpoint = FWSDLView.EndpointLocation();
    }
    if (action.empty())
        action = InvRegistry().GetActionURIOfIID(intf.IID, method.Name);
    if (endpoint.empty())
        throw ESOAPHTTPException(FillMessage(SCantGetURL, {Service(), Port(), WSDLLocation()}));
    if (!IsHttpLocation(endpoint))
        throw ESOAPHTTPException(FillMessage(SInvalidURL, {endpoint}));
    FHTTPWebNode.SoapAction = action;
    FHTTPWebNode.URL = endpoint;

    // 3. The handler sees a copy: what is sent is the request as built.
    if (OnBeforeExecute) {
        WideString text = AnsiToWide(request.Data());
        OnBeforeExecute(method.Name, text);
    }

    // 4.
    request.SetPosition(0);
    TMemoryStream response;
    FHTTPWebNode.Execute(request, response);

    // 5.
    response.Seek(0, SeekOrigin::End);
    if (OnAfterExecute)
        OnAfterExecute(method.Name, response);

    // 6. Read from the first byte, wherever the handler left the stream.
    response.SetPosition(0);
    return FConverter.ProcessResponse(response);
}

} // namespace parlandor::soap
