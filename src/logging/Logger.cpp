#include "Logger.h"

namespace parlandor {

void TLogger::Log(const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText)
{
    if (!Active() && !FAutoOpen)
        return;
    bool accept = true;
    if (AcceptChannel) {
        AcceptChannel(*this, aLogName, aChannel, accept);
        if (!accept)
            return;
    }

    std::lock_guard<std::recursive_mutex> lock(FLock);
    const bool wasActive = Active();
    try {
        Open();
        // Reached only once the open has succeeded: a failure below first
        // puts the open state back, then goes to DoException. When the
        // restoring fails too, its failure is the one reported.
        try {
            AnsiString text = FormatText(aLogName, aChannel, aText);
            WriteText(text);
        } catch (...) {
            SetActive(wasActive);
            throw;
        }
        SetActive(wasActive);
    } catch (const Exception& e) {
        DoException(e);
    }
}

void TLogger::SetAutoOpen(bool value)
{
    CheckInactive();
    FAutoOpen = value;
}

void TLogger::WriteText(const AnsiString&)
{
    throw EAbstractError(SAbstractError);
}

AnsiString TLogger::FormatText(const AnsiString&, std::uint8_t, const AnsiString&)
{
    throw EAbstractError(SAbstractError);
}

void TLogger::DoException(const Exception& E)
{
    if (OnException)
        OnException(*this, E);
}

void Log(TLogger* aLogger, const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText)
{
    if (aLogger)
        aLogger->Log(aLogName, aChannel, aText);
}

} // namespace parlandor
