#pragma once
// Shared pieces of the logging tests: a temporary folder, file helpers, a
// trace of calls and events, and an in-memory stream logger.
#include "logging/Connect.h"
#include "support/LimitedStream.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace parlandor::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parlandor-logging-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Trace = std::vector<std::string>;

// Records the four open/close events of a connection into a trace.
inline void TraceEvents(TConnection& connection, Trace& trace)
{
    connection.BeforeOpen = [&trace](TConnection&) { trace.push_back("BeforeOpen"); };
    connection.AfterOpen = [&trace](TConnection&) { trace.push_back("AfterOpen"); };
    connection.BeforeClose = [&trace](TConnection&) { trace.push_back("BeforeClose"); };
    connection.AfterClose = [&trace](TConnection&) { trace.push_back("AfterClose"); };
}

inline std::string Describe(const Exception& e)
{
    return std::string(e.ClassName()) + ": " + e.Message();
}

using parlandor::test_support::LimitedStream;

// A stream logger writing to a memory stream (or any stream given as
// Target), whose steps can be traced and made to fail.
class MemoryLogger : public TStreamLogger {
public:
    MemoryLogger() = default;
    explicit MemoryLogger(Trace& trace) : FTrace(&trace) {}
    ~MemoryLogger() override { CloseOnDestroy(); }

    TMemoryStream Output;
    TStream* Target = &Output;
    bool FailOpen = false;
    bool FailClose = false;

    const std::string& Text() const { return Output.Data(); }

    using TStreamLogger::Column;
    using TStreamLogger::LastChannel;
    using TStreamLogger::LastLogName;

protected:
    void DoOpen() override
    {
        Note("DoOpen");
        if (FailOpen)
            throw EFOpenError("open refused");
        FStream = Target;
        TStreamLogger::DoOpen();
    }
    void DoClose() override
    {
        Note("DoClose");
        FStream = nullptr;
        if (FailClose)
            throw EFileStreamError("close refused");
    }
    AnsiString FormatText(const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText) override
    {
        Note("FormatText");
        return TStreamLogger::FormatText(aLogName, aChannel, aText);
    }
    void WriteText(const AnsiString& aText) override
    {
        Note("WriteText");
        TStreamLogger::WriteText(aText);
    }
    void DoException(const Exception& E) override
    {
        Note("DoException " + Describe(E));
        TStreamLogger::DoException(E);
    }

private:
    void Note(const std::string& step)
    {
        if (FTrace)
            FTrace->push_back(step);
    }
    Trace* FTrace = nullptr;
};

} // namespace parlandor::test
