#pragma once
// The process-wide registry of remotable interfaces: namespace, SOAP action
// and the other registered facts of each interface type.
#include "Invokable.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace parlandor::soap {

class TInvokableClassRegistry {
public:
    // Registers an interface; an interface already registered stays as it is.
    // The description must live as long as the process (a static object).
    void RegisterInterface(const TIntfMetaData& info, const std::string& namespaceURI = {},
                           const std::string& wsdlEncoding = {}, const std::string& documentation = {},
                           const std::string& externalName = {});
    // Sets the default SOAP action; "%operationName%" in it stands for the
    // operation. Ignored for an interface that is not registered.
    void RegisterDefaultSOAPAction(const TGUID& iid, const std::string& action);

    bool HasInterface(const TGUID& iid) const;
    // The registered interface's description, or null.
    const TIntfMetaData* GetInterfaceInfoByGUID(const TGUID& iid) const;
    // Empty for an interface that is not registered.
    std::string GetNamespaceByGUID(const TGUID& iid) const;
    // The default action with its first "%operationName%" replaced by the
    // operation name (nothing replaced for an empty name); without a default
    // action, the namespace, "#" and the operation name.
    std::string GetActionURIOfIID(const TGUID& iid, const std::string& operationName) const;

    struct TRecord {
        const TIntfMetaData* Info = nullptr;
        std::string Name;
        std::string UnitName;
        std::string Namespace;
        std::string WSDLEncoding;
        std::string Documentation;
        std::string ExternalName;
        std::string SOAPAction;
        bool HasSOAPAction = false;
    };
    // A copy of the record of an interface, if registered.
    std::optional<TRecord> GetRecord(const TGUID& iid) const;

private:
    template <class Records>
    static auto FindIn(Records& records, const TGUID& iid) -> decltype(&records.front());
    const TRecord* Find(const TGUID& iid) const;

    mutable std::mutex FLock;
    std::vector<TRecord> FRecords;
};

// The one registry of the process.
TInvokableClassRegistry& InvRegistry();

} // namespace parlandor::soap
