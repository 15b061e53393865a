#include "LogTerm.h"

namespace parlandor {

void TFileTermLogger::DoOpen()
{
    try {
        TFileLogger::DoOpen();
    } catch (const Exception& E) {
        // Open without a file: release whatever the failed open acquired, so
        // that writing and closing touch no file.
        DoClose();
        DoException(E);
    }
}

void TFileTermLogger::WriteText(const AnsiString& aText)
{
    if (FTerminal) {
        if (FTermChar || LogFlags().Contains(lfAutoCR))
            FTerminal->AddText(aText);
        else
            FTerminal->AddLine(aText);
    }
    TFileLogger::WriteText(aText);
}

} // namespace parlandor
