#include <Platform/Foundation/ReadBuffer.h>

#include <gtest/gtest.h>

#include <cstring>

using Platform::ReadBuffer;

// A buffer grows in whole steps, keeps what it was told to keep across a growth
// (a file that grew while it was read), and never shrinks on a smaller request.
TEST(ReadBufferTests, GrowsKeepingTheBytesAskedFor)
{
    ReadBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 0);
    ASSERT_TRUE(buffer.reserve(10));
    const qsizetype step = buffer.capacity();
    EXPECT_GE(step, 10);
    std::memset(buffer.data(), 'a', size_t(step));
    std::memcpy(buffer.data(), "kept", 4);

    const char* before = buffer.data();
    ASSERT_TRUE(buffer.reserve(step / 2));
    EXPECT_EQ(buffer.data(), before);
    EXPECT_EQ(buffer.capacity(), step);

    ASSERT_TRUE(buffer.reserve(step + 1, step));
    EXPECT_GE(buffer.capacity(), step + 1);
    EXPECT_EQ(std::memcmp(buffer.data(), "kept", 4), 0);
    EXPECT_EQ(buffer.data()[step - 1], 'a');
    // The new room is writable to its end.
    buffer.data()[buffer.capacity() - 1] = 'z';
    EXPECT_EQ(buffer.data()[buffer.capacity() - 1], 'z');
}
