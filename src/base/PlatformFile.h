#pragma once
// The few file calls the logging library needs, over POSIX. The device name
// "NUL" (any case) is the null device, as on the original platform.
#include <cstdint>
#include <string>

namespace parlandor::platform {

// An open file descriptor; closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : FFd(fd) {}
    FileHandle(FileHandle&& other) noexcept : FFd(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    bool IsValid() const { return FFd >= 0; }
    int Get() const { return FFd; }
    int Release() { int fd = FFd; FFd = -1; return fd; }
    // Returns 0, or the error number of a failed close.
    int Close();

private:
    int FFd = -1;
};

// The path the operating system sees for a file name ("NUL" → the null device).
std::string NativeFileName(const std::string& fileName);
// Absolute form of a file name, for messages.
std::string ExpandFileName(const std::string& fileName);
// The system's text for an error number.
std::string SysErrorMessage(int error);

// A directory of that name counts as no file.
bool FileExists(const std::string& fileName);
// Creates the file empty (replacing any content) for reading and writing.
// On failure the handle is invalid and errno holds the reason.
FileHandle FileCreate(const std::string& fileName);
// Opens an existing file for writing only. Other processes may read it, but a
// second writer that asks the same (another logger on the same file) is refused.
FileHandle FileOpenWriteShareRead(const std::string& fileName);
// Opens an existing file for reading.
FileHandle FileOpenRead(const std::string& fileName);
bool DeleteFile(const std::string& fileName);
// Fails when newName exists, as the original platform's rename does.
bool RenameFile(const std::string& oldName, const std::string& newName);

} // namespace parlandor::platform
