/*
 * Parses and prints GUIDs, and keeps the process-wide table of registered interfaces keyed by
 * GUID. Every public registry method takes FLock and then searches the record vector linearly
 * through Find or FindIn, comparing each record's Info->IID. Registration never replaces an
 * existing record, and RegisterDefaultSOAPAction only updates a record that is already there, so
 * it has an effect only after RegisterInterface. Lookups hand out the stored description pointer
 * or copies of record fields, never references into the vector, so callers hold nothing that a
 * later registration could move.
 */
#include "InvokeRegistry.h"

#include <cstdio>

namespace parlandor::soap {

namespace {

// Gives the value of one hex digit in either case; -1 marks any other character, which the caller
// rejects.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

TGUID TGUID::FromString(std::string_view text)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // The message is built once up front so every rejection below throws the same text naming the
    // input.
    const std::string invalid = FillMessage("'%s' is not a valid GUID value", {std::string(text)});
    if (text.size() != kShape.size())
        throw EConvertError(invalid);
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    // Walks the template and the input in step: each 'X' position must hold a hex digit, and every
    // other position must equal the template's brace or hyphen. The 32 'X' positions give 32
    // nibbles, exactly filling 16 bytes.
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != 'X') {
            if (text[i] != kShape[i])
                throw EConvertError(invalid);
            continue;
        }
        int digit = HexDigit(text[i]);
        if (digit < 0)
            throw EConvertError(invalid);
        // Two nibbles in a row fill one byte, high nibble first: for "A1" the byte becomes 0x0A
        // and then 0xA1.
        bytes[nibble / 2] = static_cast<std::uint8_t>((bytes[nibble / 2] << 4) | digit);
        ++nibble;
    }
    TGUID guid;
    // The first eight bytes are read big-endian as written: "{12345678-9ABC-DEF0-..." gives D1
    // 0x12345678, D2 0x9ABC and D3 0xDEF0, and the remaining eight bytes go to D4 in text order.
    guid.D1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid.D2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.D3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid.D4[i] = bytes[8 + i];
    return guid;
}

std::string TGUID::ToString() const
{
    // The result is 38 characters plus the terminator, so 40 bytes suffice; the uppercase layout
    // matches what FromString accepts, so the text parses back to the same GUID.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                  D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return text;
}

void TInvokableClassRegistry::RegisterInterface(const TIntfMetaData& info, const std::string& namespaceURI,
                                                const std::string& wsdlEncoding,
                                                const std::string& documentation,
                                                const std::string& externalName)
{
    std::lock_guard lock(FLock);
    // The first registration wins: a later call with the same IID, even with another namespace or
    // name, is dropped without notice.
    if (Find(info.IID) != nullptr)
        return;
    TRecord record;
    // Only the pointer to the description is kept, which is why it must outlive the registry; the
    // name fields are copied.
    record.Info = &info;
    record.Name = info.Name;
    record.UnitName = info.UnitName;
    record.Namespace = namespaceURI;
    record.WSDLEncoding = wsdlEncoding;
    record.Documentation = documentation;
    record.ExternalName = externalName;
    FRecords.push_back(std::move(record));
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const TGUID& iid, const std::string& action)
{
    std::lock_guard lock(FLock);
    // HasSOAPAction tells an explicitly registered empty action from no action, so even an empty
    // action stops GetActionURIOfIID from falling back to namespace, "#" and operation.
    if (TRecord* record = FindIn(FRecords, iid)) {
        record->SOAPAction = action;
        record->HasSOAPAction = true;
    }
}

bool TInvokableClassRegistry::HasInterface(const TGUID& iid) const
{
    std::lock_guard lock(FLock);
    return Find(iid) != nullptr;
}

const TIntfMetaData* TInvokableClassRegistry::GetInterfaceInfoByGUID(const TGUID& iid) const
{
    std::lock_guard lock(FLock);
    const TRecord* record = Find(iid);
    return record ? record->Info : nullptr;
}

std::string TInvokableClassRegistry::GetNamespaceByGUID(const TGUID& iid) const
{
    std::lock_guard lock(FLock);
    const TRecord* record = Find(iid);
    return record ? record->Namespace : std::string();
}

std::string TInvokableClassRegistry::GetActionURIOfIID(const TGUID& iid, const std::string& operationName) const
{
    static constexpr std::string_view kOperationName = "%operationName%";
    std::lock_guard lock(FLock);
    const TRecord* record = Find(iid);
    if (record == nullptr)
        return {};
    // With namespace "urn:x" and operation "Echo" this yields "urn:x#Echo"; an empty namespace
    // yields "#Echo".
    if (!record->HasSOAPAction)
        return record->Namespace + "#" + operationName;
    std::string action = record->SOAPAction;
    // Only the first placeholder is replaced: "urn:a/%operationName%" with "Echo" gives
    // "urn:a/Echo"; with an empty operation name the placeholder stays in the result.
    std::size_t at = action.find(kOperationName);
    if (!operationName.empty() && at != std::string::npos)
        action.replace(at, kOperationName.size(), operationName);
    return action;
}

std::optional<TInvokableClassRegistry::TRecord> TInvokableClassRegistry::GetRecord(const TGUID& iid) const
{
    std::lock_guard lock(FLock);
    const TRecord* record = Find(iid);
    // The copy is made under the lock, so the caller can read it after other threads add records.
    return record ? std::optional<TRecord>(*record) : std::nullopt;
}

// One loop serves both the const and the mutable vector; the return type follows the argument's
// constness, giving const TRecord* to Find and TRecord* to RegisterDefaultSOAPAction. Callers must
// already hold FLock.
template <class Records>
auto TInvokableClassRegistry::FindIn(Records& records, const TGUID& iid) -> decltype(&records.front())
{
    for (auto& record : records)
        if (record.Info->IID == iid)
            return &record;
    return nullptr;
}

const TInvokableClassRegistry::TRecord* TInvokableClassRegistry::Find(const TGUID& iid) const
{
    return FindIn(FRecords, iid);
}

TInvokableClassRegistry& InvRegistry()
{
    // A function-local static, built on the first call; its initialisation is thread-safe under
    // C++11 rules.
    static TInvokableClassRegistry registry;
    return registry;
}

} // namespace parlandor::soap
