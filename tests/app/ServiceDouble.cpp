/*
 * Produces what a fake translation service sends: a WSDL description whose one port points at a
 * given endpoint, a success envelope and a fault envelope. ElementContent reads a parameter back
 * out of a recorded request body. ReadFileBytes and ParseTrafficLog turn the traffic log file into
 * channel-tagged entries. The builders only splice strings together, with no XML escaping, so
 * callers pass content already written as XML.
 */
#include "ServiceDouble.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace parlandor::gui_test {

// Declares one rpc/encoded operation taking the string parts translationmode and sourcedata and
// answering with one string part, return. `endpoint` goes into the address location as given.
std::string ServiceDescription(const std::string& endpoint)
{
    return R"(<?xml version="1.0"?>
<definitions name="BabelFishService" targetNamespace="http://www.xmethods.net/sd/BabelFishService.wsdl"
  xmlns:tns="http://www.xmethods.net/sd/BabelFishService.wsdl"
  xmlns:xsd="http://www.w3.org/2001/XMLSchema"
  xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/"
  xmlns="http://schemas.xmlsoap.org/wsdl/">
  <message name="BabelFishRequest">
    <part name="translationmode" type="xsd:string"/>
    <part name="sourcedata" type="xsd:string"/>
  </message>
  <message name="BabelFishResponse">
    <part name="return" type="xsd:string"/>
  </message>
  <portType name="BabelFishPortType">
    <operation name="BabelFish">
      <input message="tns:BabelFishRequest"/>
      <output message="tns:BabelFishResponse"/>
    </operation>
  </portType>
  <binding name="BabelFishBinding" type="tns:BabelFishPortType">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="BabelFish">
      <soap:operation soapAction="urn:xmethodsBabelFish#BabelFish"/>
      <input><soap:body use="encoded" namespace="urn:xmethodsBabelFish"
        encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"/></input>
      <output><soap:body use="encoded" namespace="urn:xmethodsBabelFish"
        encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"/></output>
    </operation>
  </binding>
  <service name="BabelFishService">
    <port name="BabelFishPort" binding="tns:BabelFishBinding">
      <soap:address location=")" + endpoint + R"("/>
    </port>
  </service>
</definitions>
)";
}

// The return element carries an xsi:type attribute, so a cut starting at "<return" must skip it to
// reach the first '>'. Entities in returnContent stay escaped, so "&amp;" reaches the client as
// written.
std::string ResultEnvelope(const std::string& returnContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
           "<soap:Body>\n"
           "<n:BabelFishResponse xmlns:n=\"urn:xmethodsBabelFish\">\n"
           "<return xsi:type=\"xsd:string\">" +
           returnContent +
           "</return>\n"
           "</n:BabelFishResponse>\n"
           "</soap:Body>\n"
           "</soap:Envelope>\n";
}

std::string FaultEnvelope(const std::string& faultString)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
           "<soap:Body>\n"
           "<soap:Fault>\n"
           "<faultcode>soap:Server</faultcode>\n"
           "<faultstring>" +
           faultString +
           "</faultstring>\n"
           "</soap:Fault>\n"
           "</soap:Body>\n"
           "</soap:Envelope>\n";
}

std::string ElementContent(const std::string& request, const std::string& name)
{
    // Only a prefix is matched, so the name "source" would also hit "<sourcedata". Content comes
    // back without decoding entities.
    const std::size_t open = request.find("<" + name);
    if (open == std::string::npos) {
        return {};
    }
    const std::size_t start = request.find('>', open);
    const std::size_t end = request.find("</" + name + ">", open);
    // A missing tag, or a close tag that comes before the opening tag's '>', gives an empty
    // string, the same as an empty element.
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return {};
    }
    return request.substr(start + 1, end - start - 1);
}

namespace {

// "\r\nXX) " at pos, where a new entry begins.
bool EntryHeadAt(const std::string& bytes, std::size_t pos)
{
    // pos + 6 <= size is checked before pos + 2 and pos + 3 are read, so a head cut short at the
    // end of the bytes is never read past.
    return bytes.compare(pos, 2, "\r\n") == 0 && pos + 6 <= bytes.size() &&
           std::isxdigit(static_cast<unsigned char>(bytes[pos + 2])) &&
           std::isxdigit(static_cast<unsigned char>(bytes[pos + 3])) && bytes.compare(pos + 4, 2, ") ") == 0;
}

} // namespace

std::optional<std::vector<TLogEntry>> ParseTrafficLog(const std::string& bytes)
{
    std::vector<TLogEntry> entries;
    std::size_t pos = 0;
    // Empty bytes give an empty list, not nullopt, so a log that was never written parses as
    // having no entries.
    while (pos < bytes.size()) {
        if (!EntryHeadAt(bytes, pos)) {
            return std::nullopt;
        }
        const int channel = std::stoi(bytes.substr(pos + 2, 2), nullptr, 16);
        const std::size_t textStart = pos + 6;
        // The text ends with the line break before the next entry's head, or
        // before the end of the file.
        std::size_t next = bytes.size();
        // A blank line inside a text is a boundary only when an entry head follows it, so texts
        // holding "\r\n\r\n" stay whole.
        for (std::size_t p = bytes.find("\r\n\r\n", textStart); p != std::string::npos;
             p = bytes.find("\r\n\r\n", p + 1)) {
            if (EntryHeadAt(bytes, p + 2)) {
                next = p + 2;
                break;
            }
        }
        // Take "\r\n01) ab\r\n\r\n02) cd\r\n" (20 bytes). The first text starts at 6 and the
        // boundary is found at 8, with a head at 10, so next is 10 and the text is "ab". The last
        // entry runs to the end, which must be CR LF, and gives "cd".
        if (next < textStart + 2 || bytes.compare(next - 2, 2, "\r\n") != 0) {
            return std::nullopt;
        }
        entries.push_back({channel, bytes.substr(textStart, next - 2 - textStart)});
        pos = next;
    }
    return entries;
}

std::string ReadFileBytes(const std::string& path)
{
    // Binary mode keeps CR LF pairs as bytes. A file that cannot be opened reads as empty.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace parlandor::gui_test
