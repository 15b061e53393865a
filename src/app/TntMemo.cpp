/*
 * Configures a word-wrapping plain text editor and converts its whole text to and from wide
 * strings with CR LF breaks.
 */
#include "app/TntMemo.h"

#include <QTextDocument>

namespace parlandor {

TTntMemo::TTntMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

WideString TTntMemo::Text() const
{
    // The raw text keeps every character as typed (toPlainText would turn
    // no-break spaces into spaces); paragraph and line separators are the breaks.
    const QString raw = document()->toRawText();
    WideString text;
    // The 16 extra characters are room for breaks, each of which grows from one character to two.
    text.reserve(static_cast<std::size_t>(raw.size()) + 16);
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            text += u"\r\n";
        } else {
            text += static_cast<char16_t>(c.unicode());
        }
    }
    return text;
}

void TTntMemo::SetText(const WideString& text)
{
    QString plain;
    plain.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            // A CR followed by LF is consumed as a single break. A lone LF is passed through and
            // also breaks a line in setPlainText. Example: u"a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            plain += QChar(u'\n');
        } else {
            plain += QChar(c);
        }
    }
    setPlainText(plain);
}

} // namespace parlandor
