/*
 * Wraps libxml2 so callers get owned documents, strict parsing and a few node queries. Parse sets
 * up a memory parser with entity substitution, DTD loading and network access off, and routes
 * errors into a per-parse ParseFailure through the context's _private pointer. It refuses any
 * DOCTYPE and turns the first recorded error into EDOMParseError carrying the reason, the line
 * number and up to 40 characters of that source line. The query helpers read names, namespaces,
 * attributes, child elements and text from the tree, and NodeXml and DocumentXml write it back as
 * UTF-8.
 */
#include "XmlDocument.h"

#include "SOAPExceptions.h"
#include "base/Strings.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <string>

namespace parlandor::soap::xml {

namespace {

struct CtxtDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
struct OutputDeleter {
    void operator()(xmlOutputBuffer* out) const noexcept { xmlOutputBufferClose(out); }
};

void InitLibrary()
{
    // The static local's initialiser runs once per process, and C++ makes that first run
    // thread-safe, so xmlInitParser is called once however many callers race here.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// What went wrong first during one parse; reached through the context's
// _private pointer so that no handler state is shared between threads.
struct ParseFailure {
    bool Failed = false;
    std::string Reason;
    int Line = 0;

    // Only the first error is kept, so later errors that follow from it cannot overwrite the
    // reason and line shown to the user.
    void Record(std::string reason, int line)
    {
        if (Failed)
            return;
        Failed = true;
        Reason = std::move(reason);
        Line = line;
    }
};

ParseFailure& FailureOf(void* context)
{
    return *static_cast<ParseFailure*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void OnStructuredError(void* context, xmlErrorPtr error)
{
    // Warnings, which have levels below XML_ERR_ERROR, do not fail the parse; only errors and
    // fatal errors are recorded.
    if (error == nullptr || error->level < XML_ERR_ERROR)
        return;
    FailureOf(context).Record(error->message ? error->message : "XML parse error", error->line);
}

// A DOCTYPE could declare entities or name an external subset: stop at once.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // Stopping the parser at once means nothing inside the DOCTYPE is processed; the line comes
    // from the SAX2 locator.
    FailureOf(context).Record("DOCTYPE is not allowed", xmlSAX2GetLineNumber(context));
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

void IgnoreGenericError(void*, const char*, ...) {}

// Some libxml2 errors (character conversion) bypass the context and go to the
// generic handler, which prints to stderr; the parser reports the failure
// through the context as well. The handler is per thread in libxml2.
class GenericErrorsIgnored {
public:
    // The previous handler and its context are saved so the destructor can put them back for other
    // code on this thread.
    GenericErrorsIgnored() : FHandler(xmlGenericError), FContext(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~GenericErrorsIgnored() { xmlSetGenericErrorFunc(FContext, FHandler); }
    GenericErrorsIgnored(const GenericErrorsIgnored&) = delete;
    GenericErrorsIgnored& operator=(const GenericErrorsIgnored&) = delete;

private:
    xmlGenericErrorFunc FHandler;
    void* FContext;
};

std::string TrimRight(std::string text)
{
    // Strips trailing spaces and control bytes (any byte up to space), such as the newline that
    // ends libxml2 messages.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    // Starts at 2 to skip the byte-order mark, and a final odd byte is dropped because i + 1 must
    // stay inside the buffer; for example, FF FE 41 00 gives "A".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        text += static_cast<char16_t>((hi << 8) | lo);
    }
    return WideToUtf8(text);
}

// Line number `line` (1-based, lines ending at LF as the parser counts them)
// of the source, without its line end.
std::string SourceLine(std::string_view bytes, int line)
{
    std::string converted;
    // A UTF-16 source is converted first, so lines are found and cut in UTF-8 text rather than in
    // raw two-byte units.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        converted = Utf16ToUtf8(bytes, false);
        bytes = converted;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        converted = Utf16ToUtf8(bytes, true);
        bytes = converted;
    }
    if (line < 1)
        return {};
    std::size_t start = 0;
    for (int current = 1; current < line; ++current) {
        std::size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos)
            return {};
        start = lf + 1;
    }
    std::size_t end = bytes.find('\n', start);
    std::string_view text = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A CRLF ending leaves a CR before the LF, and it is dropped so that only the line's own text
    // is quoted.
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return std::string(text);
}

[[noreturn]] void ThrowParseError(std::string_view source, const std::string& reason, int line)
{
    static constexpr std::size_t kSourceTextChars = 40;
    std::string message = AnsiText(TrimRight(reason));
    message += "\r\nLine: ";
    message += std::to_string(line);
    message += "\r\n";
    message += AnsiText(SourceLine(source, line), kSourceTextChars);
    throw EDOMParseError(std::move(message));
}

} // namespace

DocPtr Parse(std::string_view bytes)
{
    InitLibrary();
    // The memory parser takes an int length, so larger input is refused before the cast could
    // wrap.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        ThrowParseError({}, "Document too large", 0);

    std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt)
        ThrowParseError(bytes, "Out of memory", 0);

    // No XML_PARSE_NOENT, no DTD loading or attribute defaults, no network.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
    // Entity references stay as reference nodes, the external subset is not loaded and no
    // validation runs; keepBlanks keeps whitespace-only text nodes.
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->keepBlanks = 1;

    ParseFailure failure;
    // The failure record lives in this stack frame and is reached only through this context, so
    // parses on different threads share nothing.
    ctxt->_private = &failure;
    // libxml2 calls serror only when the handler block is marked as SAX2.
    ctxt->sax->initialized = XML_SAX2_MAGIC;
    ctxt->sax->serror = OnStructuredError;
    ctxt->sax->internalSubset = RefuseDoctype;

    {
        GenericErrorsIgnored quiet;
        xmlParseDocument(ctxt.get());
    }
    // The document, complete or partial, is detached from the context into a DocPtr, so it has a
    // single owner and is freed if ThrowParseError throws below.
    DocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;

    // These checks add a reason only when no handler recorded one; the DOCTYPE check catches a
    // subset that the internalSubset handler did not stop.
    if (!failure.Failed) {
        if (!ctxt->wellFormed || !ctxt->nsWellFormed)
            failure.Record("The document is not well-formed", ctxt->input ? ctxt->input->line : 0);
        else if (!doc || DocumentElement(doc.get()) == nullptr)
            failure.Record("Document is empty", 0);
        else if (doc->intSubset != nullptr || doc->extSubset != nullptr)
            failure.Record("DOCTYPE is not allowed", 0);
    }
    if (failure.Failed)
        ThrowParseError(bytes, failure.Reason, failure.Line);
    return doc;
}

std::string AnsiText(std::string_view utf8, std::size_t maxChars)
{
    WideString wide = Utf8ToWide(utf8);
    // When conversion yields nothing for non-empty input, the original bytes are returned, cut to
    // maxChars bytes.
    if (wide.empty() && !utf8.empty())
        return std::string(utf8.substr(0, maxChars));
    return WideToAnsi(std::u16string_view(wide).substr(0, maxChars));
}

DocPtr NewDocument()
{
    InitLibrary();
    return DocPtr(xmlNewDoc(X("1.0")));
}

xmlNode* DocumentElement(const xmlDoc* doc)
{
    return xmlDocGetRootElement(doc);
}

std::string_view LocalName(const xmlNode* node)
{
    return View(node->name);
}

std::string_view NamespaceURI(const xmlNode* node)
{
    return node->ns ? View(node->ns->href) : std::string_view();
}

bool IsElement(const xmlNode* node, std::string_view namespaceURI, std::string_view localName)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && LocalName(node) == localName &&
           NamespaceURI(node) == namespaceURI;
}

namespace {
std::optional<std::string> PropValue(xmlAttr* attr)
{
    if (attr == nullptr)
        return std::nullopt;
    // A present attribute with no text gives a null string, which View turns into "", so "" means
    // present but empty and nullopt means absent.
    CharPtr value(xmlNodeListGetString(attr->doc, attr->children, 1));
    return std::string(View(value.get()));
}
} // namespace

std::optional<std::string> Attribute(const xmlNode* node, const char* name)
{
    // With a null namespace, xmlHasNsProp matches only an attribute without a namespace, so a
    // prefixed attribute with the same local name is not found.
    return PropValue(xmlHasNsProp(node, X(name), nullptr));
}

std::optional<std::string> NsAttribute(const xmlNode* node, const char* name, const char* namespaceURI)
{
    return PropValue(xmlHasNsProp(node, X(name), X(namespaceURI)));
}

xmlNode* FirstElement(const xmlNode* parent)
{
    // A null parent gives null, and text, comment and other non-element children are skipped.
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return child;
    return nullptr;
}

xmlNode* NextElement(const xmlNode* node)
{
    for (xmlNode* sibling = node->next; sibling; sibling = sibling->next)
        if (sibling->type == XML_ELEMENT_NODE)
            return sibling;
    return nullptr;
}

std::string TextContent(const xmlNode* node)
{
    // The text is allocated by libxml2 and freed by CharPtr; a null result becomes an empty
    // string.
    CharPtr text(xmlNodeGetContent(node));
    return std::string(View(text.get()));
}

std::string NodeXml(const xmlNode* node)
{
    std::unique_ptr<xmlOutputBuffer, OutputDeleter> out(xmlAllocOutputBuffer(nullptr));
    if (!out)
        throw std::bad_alloc();
    // With an encoding named, text keeps its non-ASCII characters as UTF-8
    // instead of character references.
    xmlNodeDumpOutput(out.get(), node->doc, const_cast<xmlNode*>(node), 0, 0, "UTF-8");
    // Flushes so that the content and size read below include everything written.
    xmlOutputBufferFlush(out.get());
    return std::string(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out.get())),
                       xmlOutputBufferGetSize(out.get()));
}

std::string DocumentXml(const xmlDoc* doc)
{
    std::string text = "<?xml version=\"";
    // A document without a version still gets "1.0", and no encoding is declared.
    text += doc->version ? View(doc->version) : "1.0";
    text += "\"?>\n";
    if (xmlNode* root = DocumentElement(doc))
        text += NodeXml(root);
    return text;
}

} // namespace parlandor::soap::xml
