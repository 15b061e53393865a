#include "FileLogger.h"

#include "base/Format.h"
#include "base/PlatformFile.h"

#include <string>

namespace parlandor {

TFileLogger::~TFileLogger()
{
    CloseOnDestroy();
}

void TFileLogger::SetLogFile(const AnsiString& value)
{
    if (IsLoading()) {
        FLogFile = value;
        FCurrentFileName.reset();
        return;
    }
    if (value == FLogFile)
        return;
    const bool wasActive = Active();
    SetActive(false);
    FLogFile = value;
    FCurrentFileName.reset();
    if (!value.empty())
        SetActive(wasActive);
}

AnsiString TFileLogger::GetLogFileName(std::int32_t Index) const
{
    AnsiString name = FormatInt(FLogFile, Index);
    if (Index > 0 && name == FLogFile) {
        name += '.';
        name += std::to_string(Index);
    }
    return name;
}

const AnsiString& TFileLogger::CurrentFileName()
{
    if (!FCurrentFileName)
        FCurrentFileName = GetLogFileName(0);
    return *FCurrentFileName;
}

void TFileLogger::DoOpen()
{
    if (!IsDesigning()) {
        const AnsiString& name = CurrentFileName();
        // Usually the file is there: try it first, which spares a look-up on
        // every open. Otherwise create it when missing and open it, so that a
        // failure names the step that failed.
        platform::FileHandle handle = platform::FileOpenWriteShareRead(name);
        if (handle.IsValid()) {
            FFileStream = std::make_unique<TFileStream>(name, std::move(handle));
        } else {
            if (!platform::FileExists(name)) {
                TFileStream created(name, TFileStream::Mode::Create);  // closed again at once
            }
            FFileStream = std::make_unique<TFileStream>(name, TFileStream::Mode::OpenWriteShareRead);
        }
        FStream = FFileStream.get();
    }
    TStreamLogger::DoOpen();
}

void TFileLogger::DoClose()
{
    FStream = nullptr;
    FFileStream.reset();
}

void TFileLogger::WriteText(const AnsiString& aText)
{
    TStreamLogger::WriteText(aText);
    if (FMaxFileSize > 0 && FStream && FStream->Size() >= FMaxFileSize)
        Rotate();
}

void TFileLogger::Rotate()
{
    // Open events do not fire and Active stays true throughout.
    DoClose();
    try {
        ShiftCopies();
    } catch (...) {
        DoOpen();
        throw;
    }
    DoOpen();
}

void TFileLogger::ShiftCopies()
{
    // Every result is ignored: a step that fails leaves its files as they
    // are, and the reopening appends to whatever is still the current file.
    if (FRotateCount == 0) {
        platform::DeleteFile(CurrentFileName());
        return;
    }
    for (std::int32_t index = FRotateCount; index >= 1; --index) {
        try {
            platform::DeleteFile(GetLogFileName(index));
            platform::RenameFile(GetLogFileName(index - 1), GetLogFileName(index));
        } catch (const std::exception&) {
            // a name that cannot be formatted skips this step only
        }
    }
}

} // namespace parlandor
