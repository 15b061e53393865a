#pragma once
// The file logger that mirrors its text into a terminal view and keeps
// logging when its file cannot be opened.
#include "FileLogger.h"
#include "Terminal.h"

namespace parlandor {

// Every text written goes to Terminal first (as characters when TermChar is
// set or the flags end each text with CR LF, else as one whole line), then to
// the file. A file that cannot be opened is reported through OnException and
// the call goes on without it, so the view still gets the text; a logger
// closed between calls (AutoOpen) tries the file again on every call.
//
// The view is not owned and the logger is not told when it goes: it must
// outlive every Log call that may reach it, or Terminal must be cleared
// first. Terminal and TermChar are set on the GUI thread while nobody logs.
class TFileTermLogger : public TFileLogger {
public:
    TFileTermLogger() = default;

    TTerminal* Terminal() const { return FTerminal; }
    void SetTerminal(TTerminal* value) { FTerminal = value; }
    bool TermChar() const { return FTermChar; }
    void SetTermChar(bool value) { FTermChar = value; }

protected:
    void DoOpen() override;
    void WriteText(const AnsiString& aText) override;

private:
    TTerminal* FTerminal = nullptr;
    bool FTermChar = false;
};

} // namespace parlandor
