/*
 * Exercises the platform file layer and TFileStream against real files in a per-test temporary
 * directory. It covers the case-insensitive NUL device, FileExists on directories, sharing rules
 * for writers, error messages that carry the absolute path and the system reason, rename refusal
 * and truncation on create. SetUp builds the directory and TearDown removes it. Path and Contents
 * build names inside it and read files back independently of TFileStream.
 */
#include "base/Exception.h"
#include "base/PlatformFile.h"
#include "base/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace parlandor {
namespace {

namespace fs = std::filesystem;

class PlatformFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Joining the process id with the test name keeps concurrent runs and separate tests from
        // sharing files.
        FDir = fs::temp_directory_path() / ("parlandor-base-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary mode so that bytes come back unchanged.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path FDir;
};

// The name maps to /dev/null in any letter case, writes vanish and the size stays 0. A longer name
// such as "NUL.log" is left unchanged.
TEST_F(PlatformFileTest, NulInAnyCaseIsTheNullDevice)
{
    for (const char* name : {"NUL", "nul", "Nul"}) {
        EXPECT_EQ(platform::NativeFileName(name), "/dev/null");
        EXPECT_TRUE(platform::FileExists(name));
        TFileStream stream(name, TFileStream::Mode::OpenWriteShareRead);
        stream.WriteBuffer("discarded", 9);
        EXPECT_EQ(stream.Size(), 0);
    }
    EXPECT_EQ(platform::NativeFileName("NUL.log"), "NUL.log");
}

TEST_F(PlatformFileTest, ADirectoryIsNoFile)
{
    EXPECT_FALSE(platform::FileExists(FDir.string()));
    EXPECT_FALSE(platform::FileExists(Path("missing")));
}

TEST_F(PlatformFileTest, OpenForWritingKeepsTheFileReadableAndRefusesASecondWriter)
{
    { TFileStream created(Path("log"), TFileStream::Mode::Create); }
    TFileStream writer(Path("log"), TFileStream::Mode::OpenWriteShareRead);
    writer.WriteBuffer("entry", 5);
    // A separate reader already sees the bytes, so the write is not held back in a buffer.
    EXPECT_EQ(Contents(Path("log")), "entry");
    TFileStream reader(Path("log"), TFileStream::Mode::OpenRead);
    EXPECT_EQ(reader.Size(), 5);
    try {
        TFileStream second(Path("log"), TFileStream::Mode::OpenWriteShareRead);
        FAIL() << "a second writer was let in";
    } catch (const EFOpenError& e) {
        // rfind with position 0 tests only the prefix, because the system reason that follows
        // varies.
        EXPECT_EQ(e.Message().rfind("Cannot open file \"" + Path("log") + "\". ", 0), 0u) << e.Message();
    }
}

TEST_F(PlatformFileTest, FailuresNameTheFullPathAndTheSystemReason)
{
    const fs::path previous = fs::current_path();
    fs::current_path(FDir);
    // Restore's destructor puts the working directory back even when FAIL returns early from the
    // test.
    struct Restore { fs::path dir; ~Restore() { fs::current_path(dir); } } restore{previous};
    try {
        TFileStream stream("missing/dir.log", TFileStream::Mode::Create);
        FAIL() << "no failure";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.ClassName(), "EFCreateError");
        // The relative name is reported as an absolute path under FDir.
        EXPECT_EQ(e.Message(), "Cannot create file \"" + Path("missing/dir.log") + "\". No such file or directory");
    }
    try {
        TFileStream stream(Path("absent.log"), TFileStream::Mode::OpenWriteShareRead);
        FAIL() << "no failure";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("absent.log") + "\". No such file or directory");
    }
}

TEST_F(PlatformFileTest, RenameRefusesAnExistingTarget)
{
    std::ofstream(Path("a")) << "a";
    std::ofstream(Path("b")) << "b";
    // The rename fails while the target exists, and the target keeps its content; it succeeds once
    // b is deleted.
    EXPECT_FALSE(platform::RenameFile(Path("a"), Path("b")));
    EXPECT_EQ(Contents(Path("b")), "b");
    EXPECT_TRUE(platform::DeleteFile(Path("b")));
    EXPECT_TRUE(platform::RenameFile(Path("a"), Path("b")));
    EXPECT_EQ(Contents(Path("b")), "a");
    EXPECT_FALSE(platform::FileExists(Path("a")));
}

TEST_F(PlatformFileTest, CreateReplacesContent)
{
    std::ofstream(Path("f")) << "old content";
    { TFileStream stream(Path("f"), TFileStream::Mode::Create); }
    EXPECT_EQ(Contents(Path("f")), "");
}

} // namespace
} // namespace parlandor
