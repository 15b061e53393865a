#include "Terminal.h"

#include "TerminalThread.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

} // namespace

TTerminal::TTerminal(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    auto thread = std::make_shared<TTerminalThread>(*this);
    thread->Start();
    FThread = std::move(thread);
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

TTerminalLines TTerminal::Lines() const
{
    TTerminalLines lines;
    const QTextDocument& doc = *document();
    if (doc.isEmpty())
        return lines;
    lines.reserve(static_cast<std::size_t>(doc.blockCount()));
    for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next())
        lines.push_back(WideToAnsi(block.text().toStdU16String()));
    return lines;
}

void TTerminal::SetLines(const TTerminalLines& lines)
{
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += ViewText(lines[i]);
    }
    setPlainText(text);
}

AnsiString TTerminal::Text() const
{
    AnsiString text;
    for (const AnsiString& line : Lines()) {
        text += line;
        text += "\r\n";
    }
    return text;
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
            position += ViewText(lines[i]).size() + 1;
        position += ViewText(lines.back().substr(0, static_cast<std::size_t>(FCursorColumn))).size();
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
