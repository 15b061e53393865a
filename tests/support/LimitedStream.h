#pragma once
// A memory stream that takes a limited number of bytes and then fails to
// write, as a full disk does.
#include "base/Stream.h"

#include <algorithm>

namespace parlandor::test_support {

class LimitedStream : public TMemoryStream {
public:
    explicit LimitedStream(std::size_t room) : FRoom(room) {}
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        std::size_t n = std::min(count, FRoom);
        FRoom -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    std::size_t FRoom;
};

} // namespace parlandor::test_support
