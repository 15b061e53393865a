#include "Terminal.h"

#include "TerminalThread.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>

namespace parlandor {

namespace {

// Qt splits text at CR LF, CR and LF alike; writing each break of a line as
// one LF keeps a CR at the end of one line and an LF at the start of the next
// from merging into a single break.
QString ViewText(const AnsiString& line)
{
    QString text = QString::fromStdU16String(AnsiToWide(line));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The length of ViewText(line), without building it.
qsizetype ViewLength(std::string_view line)
{
    qsizetype length = qsizetype(line.size());
    for (std::size_t at = line.find("\r\n"); at != std::string_view::npos; at = line.find("\r\n", at + 2))
        --length;
    return length;
}

} // namespace

TTerminal::TTerminal(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    FThread = std::make_unique<TTerminalThread>(*this);
    FThread->Start();
}

TTerminal::~TTerminal()
{
    if (FThread) {
        FThread->Stop();
        FThread.reset();  // joins the worker
    }
}

void TTerminal::AddLine(const AnsiString& S)
{
    FThread->AddLine(S);
}

void TTerminal::AddText(const AnsiString& S)
{
    FThread->AddText(S);
}

void TTerminal::RunUpdate()
{
    if (FThread)
        FThread->RunHandedOverUpdate();
}

TTerminalLines TTerminal::Lines() const
{
    TTerminalLines lines;
    const QTextDocument& doc = *document();
    if (doc.isEmpty())
        return lines;
    lines.reserve(static_cast<std::size_t>(doc.blockCount()));
    for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next())
    {
        const QString text = block.text();
        lines.push_back(WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                       std::size_t(text.size()))));
    }
    return lines;
}

void TTerminal::SetLines(const TTerminalLines& lines)
{
    ReplaceLines(Lines(), lines);
}

void TTerminal::ReplaceLines(const TTerminalLines& shown, const TTerminalLines& lines)
{
    // An update usually drops lines at the top, keeps a run of lines and adds
    // new ones below; editing just those parts spares Qt rebuilding (and
    // laying out) the whole document. Any choice of the run gives the same
    // result, so the first line shown equal to the first new one will do.
    const auto kept = lines.empty() ? shown.end() : std::find(shown.begin(), shown.end(), lines.front());
    const std::size_t dropped = static_cast<std::size_t>(kept - shown.begin());
    std::size_t same = 0;
    while (dropped + same < shown.size() && same < lines.size() && shown[dropped + same] == lines[same])
        ++same;
    if (same == 0) {
        QString text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\n');
            text += ViewText(lines[i]);
        }
        setPlainText(text);
        return;
    }

    QTextDocument& doc = *document();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    const int keptEnd = static_cast<int>(dropped + same);  // blocks are lines here: each came from one
    if (static_cast<std::size_t>(keptEnd) < shown.size()) {
        cursor.setPosition(doc.findBlockByNumber(keptEnd).position() - 1);  // with the break before it
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (same < lines.size()) {
        QString text;
        for (std::size_t i = same; i < lines.size(); ++i) {
            text += QLatin1Char('\n');
            text += ViewText(lines[i]);
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    if (dropped > 0) {
        cursor.setPosition(0);
        cursor.setPosition(doc.findBlockByNumber(static_cast<int>(dropped)).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

AnsiString TTerminal::Text() const
{
    return LinesText(Lines());
}

void TTerminal::PutChar(char Ch, TTerminalLines& Lines)
{
    if (Lines.empty())
        Lines.emplace_back();
    switch (Ch) {
    case '\b':
        if (FCursorColumn > 0)
            --FCursorColumn;
        break;
    case '\n':
        Lines.emplace_back(static_cast<std::size_t>(FCursorColumn), ' ');
        break;
    case '\r':
        FCursorColumn = 0;
        break;
    default: {
        AnsiString& line = Lines.back();
        const auto column = static_cast<std::size_t>(FCursorColumn);
        if (line.size() < column + 1)
            line.resize(column + 1, ' ');
        line[column] = Ch;
        ++FCursorColumn;
        break;
    }
    }
}

void TTerminal::PlaceCaret(const TTerminalLines& lines)
{
    // The offset of the output position in Qt's document, where each break
    // counts one character.
    qsizetype position = FCursorColumn;
    if (!lines.empty()) {
        position = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            position += ViewLength(lines[i]) + 1;
        const std::string_view last = lines.back();
        position += ViewLength(last.substr(0, std::min(last.size(), static_cast<std::size_t>(FCursorColumn))));
    }
    const qsizetype end = document()->characterCount() - 1;
    position = std::clamp<qsizetype>(position, 0, end);

    QTextCursor caret = textCursor();
    if (caret.position() != position)
        caret.setPosition(static_cast<int>(position));
    else
        caret.clearSelection();
    setTextCursor(caret);
}

AnsiString LinesText(const TTerminalLines& lines)
{
    std::size_t size = 0;
    for (const AnsiString& line : lines)
        size += line.size() + 2;
    AnsiString text;
    text.reserve(size);
    for (const AnsiString& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void AddLine(TTerminal* aTerminal, const AnsiString& S)
{
    if (aTerminal)
        aTerminal->AddLine(S);
}

void AddText(TTerminal* aTerminal, const AnsiString& S)
{
    if (aTerminal)
        aTerminal->AddText(S);
}

} // namespace parlandor
