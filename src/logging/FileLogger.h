#pragma once
// The stream logger whose output is a file: created when missing, appended
// to, shared with readers, and kept below a size limit by deleting it or
// shifting it into a chain of numbered copies.
#include "StreamLogger.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace parlandor {

// LogFile is a format string whose one integer argument is the copy's index
// (0 for the current file): "trace.log" gives trace.log, trace.log.1, ...;
// "trace%.3d.log" gives trace000.log, trace001.log, ... A placeholder that
// does not fit an integer fails every open with EConvertError.
//
// Hooks for subclasses (all run inside Log under the logger's lock):
// - DoOpen may be overridden; an override that catches the failure of
//   TFileLogger::DoOpen (and hands it to DoException) leaves the logger open
//   without a file: WriteText then writes nothing and tests no limit, and
//   DoClose does nothing.
// - WriteText may be overridden to send the text elsewhere too; it calls
//   TFileLogger::WriteText for the file and the size limit.
// - Rotation calls DoClose and DoOpen through the virtual slots, so
//   overrides run there as well.
class TFileLogger : public TStreamLogger {
public:
    TFileLogger() = default;
    ~TFileLogger() override;

    const AnsiString& LogFile() const { return FLogFile; }
    // While loading only stores the name. Otherwise a new name closes the
    // logger (with close events), stores the name and, unless it is empty,
    // puts the open state back, which opens the new file.
    void SetLogFile(const AnsiString& value);
    // Size limit in bytes, tested after each write; 0 or less: no limit.
    std::int32_t MaxFileSize() const { return FMaxFileSize; }
    void SetMaxFileSize(std::int32_t value) { FMaxFileSize = value; }
    // Numbered older copies kept; 0 deletes an over-size file.
    std::uint16_t RotateCount() const { return FRotateCount; }
    void SetRotateCount(std::uint16_t value) { FRotateCount = value; }

    // The current file's name for Index 0, the Index-th older copy's
    // otherwise; a name that comes out equal to LogFile gets "." and Index.
    AnsiString GetLogFileName(std::int32_t Index) const;

protected:
    // Outside design mode creates the file when missing and opens it for
    // writing, readers allowed; then moves to its end.
    void DoOpen() override;
    void DoClose() override;
    // Writes the text, then rotates when the file has reached MaxFileSize.
    void WriteText(const AnsiString& aText) override;

private:
    void Rotate();
    void ShiftCopies();
    // The current file's name; LogFile only changes through SetLogFile, so
    // it is formatted once per name.
    const AnsiString& CurrentFileName();

    AnsiString FLogFile;
    std::int32_t FMaxFileSize = 0;
    std::uint16_t FRotateCount = 0;
    std::unique_ptr<TFileStream> FFileStream;
    std::optional<AnsiString> FCurrentFileName;
};

} // namespace parlandor
