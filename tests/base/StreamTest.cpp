/*
 * Checks the exact-read and exact-write rules of the stream classes. TMemoryStream reads and
 * overwrites at the current position. ReadBuffer and WriteBuffer raise EReadError or EWriteError
 * when fewer bytes move than requested, whereas plain Read simply returns the count.
 */
#include "base/Exception.h"
#include "base/Stream.h"
#include "support/LimitedStream.h"

#include <gtest/gtest.h>

namespace parlandor {
namespace {

TEST(MemoryStream, ReadsAndWritesAtThePosition)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    EXPECT_EQ(stream.Position(), 5);
    stream.SetPosition(1);
    // Writing inside existing data overwrites it in place rather than inserting.
    stream.WriteBuffer("EL", 2);
    EXPECT_EQ(stream.Data(), "hELlo");
    stream.SetPosition(3);
    char buffer[2];
    stream.ReadBuffer(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    EXPECT_EQ(stream.Size(), 5);
}

TEST(MemoryStream, ExactReadFailsPastTheEnd)
{
    TMemoryStream stream(std::string("abc"));
    char buffer[4];
    try {
        stream.ReadBuffer(buffer, 4);
        FAIL() << "no failure";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.ClassName(), "EReadError");
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    stream.SetPosition(10);  // beyond the end reads nothing
    // Unlike ReadBuffer, Read reports the shortfall as a count instead of raising.
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
}

using test_support::LimitedStream;

TEST(Stream, ExactWriteFailsWhenFewerBytesGo)
{
    // Accepts only 3 bytes, so a 5-byte exact write moves "hel" and then fails.
    LimitedStream stream(3);
    try {
        stream.WriteBuffer("hello", 5);
        FAIL() << "no failure";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    EXPECT_EQ(stream.Data(), "hel");  // what went out stays
}

} // namespace
} // namespace parlandor
