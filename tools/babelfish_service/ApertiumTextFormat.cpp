/*
 * Converts text to and from Apertium's stream format, one forward pass each way. DeformatText
 * escapes markup characters and wraps each blank run other than a single space in brackets. It
 * puts a .[] mark before any blank run that holds a paragraph break or ends the text, and at the
 * very end when the text does not end in a blank. ReformatText reverses this: it resolves
 * backslash escapes, drops each .[] mark, and drops bare brackets while keeping what they
 * enclosed.
 */
#include "babelfish_service/ApertiumTextFormat.h"

namespace parlandor::babelfish {
namespace {

constexpr std::string_view BlankChars = " \t\n\r~";
constexpr std::string_view EscapedChars = "[]^$\\/@<>{}";
// The mark the deformatter adds at a sentence end it guesses; the reformatter
// drops it again.
constexpr std::string_view AddedSentenceEnd = ".[]";

bool IsBlank(char c) { return BlankChars.find(c) != std::string_view::npos; }
bool IsEscaped(char c) { return EscapedChars.find(c) != std::string_view::npos; }

bool IsParagraphBreak(std::string_view blanks)
{
    return blanks.find("\n\n") != std::string_view::npos ||
           blanks.find("\r\n\r\n") != std::string_view::npos;
}

} // namespace

std::string DeformatText(std::string_view text)
{
    std::string stream;
    stream.reserve(text.size() + text.size() / 8 + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (IsBlank(c)) {
            std::size_t end = i;
            while (end < text.size() && IsBlank(text[end]))
                ++end;
            std::string_view blanks = text.substr(i, end - i);
            // Example: in "a\n\nb" the run "\n\n" is a paragraph break, so the mark goes in before
            // it and the output is "a.[][\n\n]b.[]".
            if (end == text.size() || IsParagraphBreak(blanks))
                stream += AddedSentenceEnd;
            if (blanks == " ") {
                stream += ' ';
            } else {
                stream += '[';
                stream += blanks;
                stream += ']';
            }
            i = end;
            continue;
        }
        if (IsEscaped(c))
            stream += '\\';
        if (c != '\0')  // the deformatter drops NULs
            stream += c;
        ++i;
    }
    // An empty text still gets the mark, giving ".[]". A text ending in a blank already got its
    // mark inside the loop, so it gets none here.
    if (text.empty() || !IsBlank(text.back()))
        stream += AddedSentenceEnd;
    return stream;
}

std::string ReformatText(std::string_view stream)
{
    std::string text;
    text.reserve(stream.size());
    std::size_t i = 0;
    while (i < stream.size()) {
        char c = stream[i];
        // Escapes are tried before the mark, so an escaped "\\[\\]" after a period stays text.
        if (c == '\\' && i + 1 < stream.size() && IsEscaped(stream[i + 1])) {
            text += stream[i + 1];
            i += 2;
        } else if (stream.substr(i, AddedSentenceEnd.size()) == AddedSentenceEnd) {
            i += AddedSentenceEnd.size();
        } else if (c == '[' || c == ']') {
            ++i;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

} // namespace parlandor::babelfish
