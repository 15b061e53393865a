/*
 * Implements the stream base on three primitives that each subclass supplies: Read, Write and
 * Seek. TMemoryStream keeps its bytes in a string with a free-moving position, and TFileStream
 * works on one descriptor opened by the platform calls. ReadBuffer and WriteBuffer turn a short
 * transfer into an exception, while the primitives only report short counts.
 */
#include "Stream.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace parlandor {

std::int64_t TStream::Size()
{
    // The size is found by seeking to the end and then back, so the caller's position is restored
    // afterwards.
    std::int64_t position = Seek(0, SeekOrigin::Current);
    std::int64_t size = Seek(0, SeekOrigin::End);
    Seek(position, SeekOrigin::Begin);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    // A zero count never calls Read, so an empty request cannot throw.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(SWriteError);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    auto size = static_cast<std::int64_t>(FData.size());
    // Seek does not clamp, so a negative position, or one at or past the end, reads nothing.
    if (FPosition < 0 || FPosition >= size)
        return 0;
    std::size_t available = static_cast<std::size_t>(size - FPosition);
    std::size_t n = std::min(count, available);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (FPosition < 0 || count == 0)
        return 0;
    auto position = static_cast<std::size_t>(FPosition);
    // Writing past the end grows the string, and resize fills the gap with zero bytes. For
    // example, size 4, position 10 and 2 bytes give size 12, with bytes 4 to 9 zero.
    if (FData.size() < position + count)
        FData.resize(position + count);
    std::memcpy(FData.data() + position, buffer, count);
    FPosition += static_cast<std::int64_t>(count);
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    switch (origin) {
    case SeekOrigin::Begin: FPosition = offset; break;
    case SeekOrigin::Current: FPosition += offset; break;
    case SeekOrigin::End: FPosition = static_cast<std::int64_t>(FData.size()) + offset; break;
    }
    return FPosition;
}

std::string TMemoryStream::TakeData()
{
    // Clear after the move leaves the stream empty at position 0, whatever the moved-from string
    // holds.
    std::string data = std::move(FData);
    Clear();
    return data;
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : FFileName(fileName)
{
    switch (mode) {
    case Mode::Create: FHandle = platform::FileCreate(fileName); break;
    case Mode::OpenWriteShareRead: FHandle = platform::FileOpenWriteShareRead(fileName); break;
    case Mode::OpenRead: FHandle = platform::FileOpenRead(fileName); break;
    }
    if (!FHandle.IsValid()) {
        // errno is read before ExpandFileName, whose filesystem call may change it.
        std::string reason = platform::SysErrorMessage(errno);
        std::string path = platform::ExpandFileName(fileName);
        if (mode == Mode::Create)
            throw EFCreateError(FillMessage("Cannot create file \"%s\". %s", {path, reason}));
        throw EFOpenError(FillMessage("Cannot open file \"%s\". %s", {path, reason}));
    }
}

namespace {

// Repeats a read or write system call until count bytes moved, the call fails
// or it moves nothing; interrupted calls are retried.
template <class Transfer>
std::size_t TransferAll(std::size_t count, Transfer transfer)
{
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = transfer(done);
        // An interrupted call is retried. A result of zero means end of file or nothing written,
        // and a real error stops the loop with the count so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    return TransferAll(count, [&](std::size_t done) {
        return ::read(FHandle.Get(), static_cast<char*>(buffer) + done, count - done);
    });
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count)
{
    return TransferAll(count, [&](std::size_t done) {
        return ::write(FHandle.Get(), static_cast<const char*>(buffer) + done, count - done);
    });
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(FHandle.Get(), static_cast<off_t>(offset), whence);
    // A failed seek gives -1 rather than an exception.
    return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

std::int64_t TFileStream::Size()
{
    // fstat gives the size without moving the file position, unlike the seek-based Size of the
    // base.
    struct stat info {};
    if (::fstat(FHandle.Get(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace parlandor
