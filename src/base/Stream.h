#pragma once
// Byte streams with 64-bit size and position. ReadBuffer and WriteBuffer are
// exact: they fail when fewer bytes move than asked.
#include "PlatformFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace parlandor {

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Move as many bytes as possible; return how many moved.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

    // EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : FData(std::move(data)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    const std::string& Data() const { return FData; }
    std::string TakeData();
    void Clear();

private:
    std::string FData;
    std::int64_t FPosition = 0;
};

class TFileStream : public TStream {
public:
    enum class Mode {
        Create,              // create empty, replacing any content; read and write
        OpenWriteShareRead,  // existing file, write only, readers allowed
        OpenRead,            // existing file, read only
    };

    // EFCreateError "Cannot create file "%s". %s" or
    // EFOpenError "Cannot open file "%s". %s" (full path, system's reason).
    TFileStream(const std::string& fileName, Mode mode);
    // A stream over a file that is open already (the handle must be valid).
    TFileStream(std::string fileName, platform::FileHandle handle)
        : FFileName(std::move(fileName)), FHandle(std::move(handle)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // The file's size from the system, without moving the position.
    std::int64_t Size() override;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    platform::FileHandle FHandle;
};

} // namespace parlandor
