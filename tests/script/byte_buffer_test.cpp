// ScriptKit.ByteBuffer: the byte encodings and the reading/writing modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "script/ByteBuffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ScriptKit::ByteBuffer;

// Checks the encodings and the two modes of a byte buffer. Written runs one callback on a fresh
// buffer and returns its bytes, so no encoding case can affect another. The round trip hands one
// buffer's bytes to a second buffer, which must read in the order of writing. Misuse is expected
// to throw std::runtime_error.
template <class Write>
Bytes Written(Write write) {
    ByteBuffer b;
    write(b);
    return b.ToBytes();
}

TEST(ByteBuffer, EncodesIntegersLittleEndianAndFloatsBigEndian) {
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    };
    // The length prefix is two bytes for a string and four for bytes and buffers, low byte first.
    // "hé" has length 3, as é takes two bytes in UTF-8.
    const Case cases[] = {
        {"byte", Written([](ByteBuffer& b) { b.WriteByte(0xAB); }), {0xAB}},
        {"short", Written([](ByteBuffer& b) { b.WriteShort(0xFFFE); }), {0xFE, 0xFF}},
        {"int", Written([](ByteBuffer& b) { b.WriteInt(-2); }), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"long", Written([](ByteBuffer& b) { b.WriteLong(0x0102030405060708); }), {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float", Written([](ByteBuffer& b) { b.WriteFloat(1.0f); }), {0x3F, 0x80, 0, 0}},
        {"double", Written([](ByteBuffer& b) { b.WriteDouble(-2.0); }), {0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"string", Written([](ByteBuffer& b) { b.WriteString("hé"); }), {3, 0, 'h', 0xC3, 0xA9}},
        {"bytes",
         Written([](ByteBuffer& b) {
             b.WriteBytes({0, 9});
         }),
         {2, 0, 0, 0, 0, 9}},
        {"buffer", Written([](ByteBuffer& b) { b.WriteBuffer({7}); }), {1, 0, 0, 0, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(ByteBuffer, ReadsBackWhatWasWrittenWithShortsUnsigned) {
    ByteBuffer w;
    // 40000 lies above 32767, so a signed 16-bit read would give -25536.
    w.WriteShort(40000);
    w.WriteInt(-7);
    w.WriteLong(-1234567890123);
    w.WriteFloat(0.25f);
    w.WriteDouble(1e300);
    w.WriteString("");
    w.WriteBytes({1, 2, 3});
    ByteBuffer r(w.ToBytes());
    EXPECT_EQ(r.ReadShort(), 40000);
    EXPECT_EQ(r.ReadInt(), -7);
    EXPECT_EQ(r.ReadLong(), -1234567890123);
    EXPECT_EQ(r.ReadFloat(), 0.25f);
    EXPECT_EQ(r.ReadDouble(), 1e300);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadBytes(), (Bytes{1, 2, 3}));
    // Nothing left over means each read took as many bytes as its write made.
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteBuffer, RefusesMisuseWithoutChangingItsBytes) {
    ByteBuffer r(Bytes{5, 0, 'a'});
    EXPECT_THROW(r.WriteByte(1), std::runtime_error);
    EXPECT_THROW(r.ToBytes(), std::runtime_error);
    EXPECT_THROW(r.ReadString(), std::runtime_error) << "the length says 5, 1 byte is left";

    ByteBuffer w;
    EXPECT_THROW(w.ReadByte(), std::runtime_error);
    // 70000 exceeds 65535, the most a two-byte length can hold. The buffer must still be empty
    // afterwards, without even a prefix.
    EXPECT_THROW(w.WriteString(std::string(70000, 'x')), std::runtime_error);
    EXPECT_TRUE(w.ToBytes().empty());
    w.Close();
    EXPECT_THROW(w.WriteInt(1), std::runtime_error);

    ByteBuffer empty(std::nullopt);
    EXPECT_FALSE(empty.IsReading()) << "no data: a buffer for writing";
    // As a signed length these four bytes are -1.
    ByteBuffer negative(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(negative.ReadBytes(), std::runtime_error);
}

}  // namespace
