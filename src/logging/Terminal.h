#pragma once
// A read-only text view that shows output the way a simple character terminal
// does, fed from any thread.
#include "base/Strings.h"

#include <QPlainTextEdit>

#include <cstdint>
#include <memory>
#include <vector>

namespace parlandor {

class TTerminalThread;

// Lines of a terminal, as byte strings without line breaks.
using TTerminalLines = std::vector<AnsiString>;

// The text of the lines: each followed by CR LF.
AnsiString LinesText(const TTerminalLines& lines);

// Text reaches the view as whole lines (AddLine), each shown below what is
// there, or as characters (AddText), which PutChar applies at the output
// position on the last line: backspace, line feed and carriage return move
// that position, every other byte is written there. Producers only queue the
// text and raise a signal, so they never wait for the GUI thread; the view's
// worker (TTerminalThread) then has the GUI thread apply everything queued in
// one pass, trim the view to MaxLines lines and put the caret at the output
// position.
//
// Lines and the caret are those of the text box, with one mapping: a line
// break counts two characters in Text() and in the caret offset the update
// computes, one in Qt's document. A line that holds a line break (CR LF, CR
// or LF) shows, and reads back, as separate lines.
//
// Construction and destruction belong to the GUI thread. Destroying the view
// stops its worker and waits for it to end, which is always prompt: the
// worker only ever waits on things that the stop request cancels (see
// TTerminalThread). Whatever is still queued is never shown.
class TTerminal : public QPlainTextEdit {
    Q_OBJECT

public:
    // Fails with EThread "Thread creation error: %s" when the worker cannot
    // be started.
    explicit TTerminal(QWidget* parent = nullptr);
    ~TTerminal() override;

    // The number of lines to which each update trims the view before it
    // applies queued characters; takes effect at the next update.
    std::int32_t MaxLines() const { return FMaxLines; }
    void SetMaxLines(std::int32_t value) { FMaxLines = value; }

    // Any thread. Queue S as one whole line, even when it holds line breaks.
    void AddLine(const AnsiString& S);
    // Any thread. Queue the characters of S.
    void AddText(const AnsiString& S);

    // The lines shown; an empty view shows none.
    TTerminalLines Lines() const;
    // Replaces what the view shows by exactly these lines.
    void SetLines(const TTerminalLines& lines);
    // Every line shown, each followed by CR LF.
    AnsiString Text() const;

protected:
    // Applies one character to the update's work list (not to the view) and
    // to FCursorColumn. Runs on the GUI thread, inside an update only; a
    // derived view may interpret further characters.
    virtual void PutChar(char Ch, TTerminalLines& Lines);

    // Output column on the last line, from 0. GUI thread only.
    std::int32_t FCursorColumn = 0;

private:
    friend class TTerminalThread;

    // The worker's update, queued to the GUI thread.
    Q_INVOKABLE void RunUpdate();

    // Makes the view, which shows `shown`, show `lines` instead.
    void ReplaceLines(const TTerminalLines& shown, const TTerminalLines& lines);
    // Puts the caret on the last of these lines (those just shown) at
    // FCursorColumn, with no selection.
    void PlaceCaret(const TTerminalLines& lines);

    std::int32_t FMaxLines = 100;
    std::unique_ptr<TTerminalThread> FThread;
};

// Both do nothing when aTerminal is null.
void AddLine(TTerminal* aTerminal, const AnsiString& S);
void AddText(TTerminal* aTerminal, const AnsiString& S);

} // namespace parlandor
