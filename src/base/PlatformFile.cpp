/*
 * Maps the file operations onto POSIX calls. Every function that takes a file name passes it
 * through NativeFileName first, so "NUL" reaches the null device. Failures come back as an invalid
 * FileHandle with errno set, or as false.
 */
#include "PlatformFile.h"

#include "Strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace parlandor::platform {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // The self-check keeps a self-move from closing the descriptor it is about to keep.
    if (this != &other) {
        Close();
        FFd = other.Release();
    }
    return *this;
}

int FileHandle::Close()
{
    if (FFd < 0)
        return 0;
    // Release clears the field before close, so the handle is invalid afterwards even when close
    // fails.
    int fd = Release();
    return ::close(fd) == 0 ? 0 : errno;
}

std::string NativeFileName(const std::string& fileName)
{
    // Asked on every open of a log file: compare in place, without an
    // upper-cased copy of the whole path.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Only the exact three-letter name matches: "nul" maps, but "NUL.txt" and "/tmp/NUL" do not.
    if (fileName.size() == 3 && upper(fileName[0]) == 'N' && upper(fileName[1]) == 'U' && upper(fileName[2]) == 'L')
        return "/dev/null";
    return fileName;
}

std::string ExpandFileName(const std::string& fileName)
{
    std::string native = NativeFileName(fileName);
    if (native.empty())
        return native;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(native, ec);
    // If the absolute path cannot be formed, the name is returned as given, so building a message
    // never fails here.
    return ec ? native : absolute.lexically_normal().string();
}

std::string SysErrorMessage(int error)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text;
}

bool FileExists(const std::string& fileName)
{
    struct stat info {};
    std::string native = NativeFileName(fileName);
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileHandle FileCreate(const std::string& fileName)
{
    std::string native = NativeFileName(fileName);
    // An empty name fails like a missing file, with ENOENT.
    if (native.empty()) {
        errno = ENOENT;
        return {};
    }
    return FileHandle(::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

FileHandle FileOpenWriteShareRead(const std::string& fileName)
{
    std::string native = NativeFileName(fileName);
    if (native.empty()) {
        errno = ENOENT;
        return {};
    }
    FileHandle handle(::open(native.c_str(), O_WRONLY | O_CLOEXEC));
    if (!handle.IsValid())
        return handle;
    struct stat info {};
    // Only regular files take the lock, so the null device and other special files open without
    // it.
    if (::fstat(handle.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
        // Nearest thing to "deny write": an open-file-description lock that
        // every other writer of ours asks for too. Readers are never stopped.
        struct flock lock {};
        // A zero start and length cover the whole file. F_OFD_SETLK does not wait, so a lock
        // already held fails at once.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(handle.Get(), F_OFD_SETLK, &lock) != 0) {
            // Lock-busy errors become EBUSY. errno is set again after the close, because close may
            // overwrite it.
            int error = errno == EAGAIN || errno == EACCES ? EBUSY : errno;
            handle.Close();
            errno = error;
            return {};
        }
    }
    return handle;
}

FileHandle FileOpenRead(const std::string& fileName)
{
    std::string native = NativeFileName(fileName);
    return FileHandle(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
}

bool DeleteFile(const std::string& fileName)
{
    std::string native = NativeFileName(fileName);
    // The null device is never unlinked, so deleting "NUL" reports failure.
    if (native == "/dev/null")
        return false;
    return !native.empty() && ::unlink(native.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
    std::string from = NativeFileName(oldName);
    std::string to = NativeFileName(newName);
    if (from.empty() || to.empty() || from == "/dev/null" || to == "/dev/null")
        return false;
    // RENAME_NOREPLACE makes the kernel refuse the rename with EEXIST when newName exists.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace parlandor::platform
