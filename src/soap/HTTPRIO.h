#pragma once
// THTTPRIO: the SOAP client component. It answers an interface query for a
// registered remotable interface with an object whose methods each run one
// SOAP call: build the request, resolve endpoint and action from the service
// description, fire OnBeforeExecute, post, fire OnAfterExecute, read the
// response.
#include "HTTPReqResp.h"
#include "Invokable.h"
#include "OPToSoapDomConvert.h"
#include "WSDLView.h"
#include "base/Component.h"
#include "base/Stream.h"
#include "base/Strings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace parlandor::soap {

// SOAPRequest: the request body, byte by byte through the ANSI code page;
// what the handler does to it is not sent.
using TBeforeExecuteEvent = std::function<void(const std::string& MethodName, WideString& SOAPRequest)>;
// SOAPResponse: the response body as received, positioned at its end.
using TAfterExecuteEvent = std::function<void(const std::string& MethodName, TStream& SOAPResponse)>;

inline constexpr const char* SCantGetURL =
    "Unable to retrieve the URL endpoint for Service/Port '%s'/'%s' from WSDL '%s'";
inline constexpr const char* SInvalidURL = "Invalid url '%s' - only supports 'http' and 'https' schemes";

class THTTPRIO : public TComponent, private TRIOInvoker {
public:
    THTTPRIO();

    THTTPReqResp& HTTPWebNode() { return FHTTPWebNode; }
    TOPToSoapDomConvert& Converter() { return FConverter; }

    const std::string& WSDLLocation() const { return FWSDLView.Location(); }
    // Unloads the description and forgets the chosen service and port.
    void SetWSDLLocation(const std::string& location) { FWSDLView.SetLocation(location); }
    // Empty: chosen from the description on the first call, then remembered.
    const std::string& Service() const { return FWSDLView.Service(); }
    void SetService(const std::string& service) { FWSDLView.SetService(service); }
    const std::string& Port() const { return FWSDLView.Port(); }
    void SetPort(const std::string& port) { FWSDLView.SetPort(port); }
    // The endpoint used when there is no WSDLLocation.
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& url) { FURL = url; }

    TBeforeExecuteEvent OnBeforeExecute;
    TAfterExecuteEvent OnAfterExecute;

    // The interface query: accepts a registered interface that has method
    // descriptions and binds the client to it (afterwards only that one is
    // answered); EIntfCastError "Interface not supported" otherwise. Sends
    // nothing and loads nothing. The object returned is usable while this
    // client lives.
    std::shared_ptr<IInvokable> QueryInterface(const TGUID& iid);

    template <class TInterface>
    std::shared_ptr<TInterface> As()
    {
        auto object = std::dynamic_pointer_cast<TInterface>(QueryInterface(TInterface::IntfMetaData().IID));
        if (!object)
            throw EIntfCastError(SIntfCastError);
        return object;
    }

private:
    WideString Invoke(const TIntfMetaData& intf, const TIntfMethEntry& method,
                      const std::vector<WideString>& args) override;
    // The description's GET runs on a transport of its own that takes the
    // credentials and proxy of the calls' transport.
    void FetchDocument(const std::string& url, TStream& body);

    THTTPReqResp FHTTPWebNode;
    TOPToSoapDomConvert FConverter;
    TWSDLView FWSDLView;
    std::string FURL;
    std::optional<TGUID> FBoundIID;
};

} // namespace parlandor::soap
