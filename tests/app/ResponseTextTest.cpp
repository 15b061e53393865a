// The text cut from a raw response for a failed call, and the cleaning of
// every answer before it is shown.
#include "app/ResponseText.h"

#include <gtest/gtest.h>

#include <vector>

namespace parlandor {
namespace {

// CutReturnText looks for the first "<return" case-sensitively, skips to the next '>', and takes
// everything up to "</return>", or up to the end when there is none. Only the prefix is matched,
// so "<returnCode>" is taken and gives "7". When no '>' follows, the cut starts at "<return"
// itself. Entities and inner markup are left as they are.
TEST(ResponseTextTest, CutsTheFirstReturnElement)
{
    struct Case {
        const char* what;
        std::string raw;
        std::optional<WideString> cut;
    };
    const std::vector<Case> cases{
        {"no return element", "<soap:Fault><faultstring>no</faultstring></soap:Fault>", std::nullopt},
        {"attributes skipped", "<m:R><return xsi:type=\"xsd:string\">Hola</return></m:R>", u"Hola"},
        {"no closing tag: up to the end", "<return a=\"1\">Hola mundo\r\n", u"Hola mundo\r\n"},
        {"no '>' after it: nothing removed", "x<return", u"<return"},
        {"empty element", "<return></return>", u""},
        {"first occurrence even in a longer name", "<returnCode>7</returnCode><return>Hola</return>",
         u"7"},
        {"case-sensitive", "<Return>no</Return><return>yes</return>", u"yes"},
        {"references and markup stay", "<return>a &amp; <b>b</b></return>", u"a &amp; <b>b</b>"},
        {"UTF-8 decoded", "<return>caf\xc3\xa9 \xe2\x82\xac</return>", u"caf\u00e9 \u20ac"},
        {"four-byte UTF-8", "<return>\xf0\x9f\x98\x80</return>", u"\U0001F600"},
        {"malformed UTF-8 read through the code page", "<return>\xe9t\xe9</return>", u"\u00e9t\u00e9"},
        {"cut-short sequence read through the code page", "<return>ab\xc3</return>", u"ab\u00c3"},
        {"NUL bytes kept", std::string("<return>a\0b</return>", 20), WideString(u"a\0b", 3)},
    };
    // The bytes are decoded as UTF-8 when they are well-formed. Otherwise each byte is read
    // through the code page, so "\xe9t\xe9" gives three characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutReturnText(c.raw), c.cut);
    }
}

// CleanAnswer drops every LF, turns each NUL into a space and leaves CR alone. So "a\r\nb" becomes
// "a\rb", and a text of LFs only becomes empty.
TEST(ResponseTextTest, CleaningRemovesLineFeedsAndBlanksNuls)
{
    struct Case {
        WideString answer;
        WideString shown;
    };
    const std::vector<Case> cases{
        {u"a\r\nb", u"a\rb"},
        {u"a\nb", u"ab"},
        {WideString(u"a\0b", 3), u"a b"},
        {u"\n\n", u""},
        {u"a\rb\r", u"a\rb\r"},
        {u"", u""},
        {u"\u00e9\U0001F600", u"\u00e9\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanAnswer(c.answer), c.shown);
    }
}

} // namespace
} // namespace parlandor
