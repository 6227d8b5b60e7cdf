/*
 * Serializes numbers, text and byte blocks into one growing vector, or takes them back from a
 * given one through a moving position. The mode is fixed at construction, and each public read or
 * write checks it before touching the bytes. Numbers pass through Put and Take, which agree on
 * byte order, while text and blocks add a length prefix ahead of their raw bytes. No type marks
 * are stored, so a reader must ask for the same types in the same order as they were written.
 */
#include "script/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ScriptKit {

namespace {
constexpr std::endian kLittle = std::endian::little;
constexpr std::endian kBig = std::endian::big;

[[noreturn]] void Fail(const char* op, const std::string& why) {
    throw std::runtime_error(std::string("ByteBuffer.") + op + ": " + why);
}
}  // namespace

ByteBuffer::ByteBuffer(std::optional<std::vector<std::uint8_t>> data) {
    // Only missing data gives a writing buffer; an empty vector gives a reading buffer with
    // nothing left to read.
    if (!data) return;
    bytes_ = std::move(*data);
    reading_ = true;
}

void ByteBuffer::Close() {
    closed_ = true;
    bytes_.clear();
    bytes_.shrink_to_fit();
    // Must return to 0 with the vector emptied, or Remaining would subtract past zero and wrap.
    position_ = 0;
}

void ByteBuffer::CheckWritable(const char* op) const {
    if (closed_) Fail(op, "the buffer is closed");
    if (reading_) Fail(op, "the buffer was made for reading");
}

void ByteBuffer::CheckReadable(const char* op, std::size_t count) const {
    if (closed_) Fail(op, "the buffer is closed");
    if (!reading_) Fail(op, "the buffer was made for writing");
    // Comparing with what remains, rather than adding count to the position, cannot overflow for a
    // huge count.
    if (count > Remaining())
        Fail(op, "needs " + std::to_string(count) + " bytes, " + std::to_string(Remaining()) + " left");
}

template <class T>
void ByteBuffer::Put(T v, std::endian order) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    // Reverses only when the host order differs from the wanted one, so the bytes are the same on
    // any host: int 1 becomes 01 00 00 00, float 1.0 becomes 3F 80 00 00.
    if (order != std::endian::native) std::reverse(raw, raw + sizeof(T));
    bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
}

template <class T>
T ByteBuffer::Take(const char* op, std::endian order) {
    CheckReadable(op, sizeof(T));
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, bytes_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    if (order != std::endian::native) std::reverse(raw, raw + sizeof(T));
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
}

std::vector<std::uint8_t> ByteBuffer::ReadRaw(const char* op, std::size_t count) {
    CheckReadable(op, count);
    auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    std::vector<std::uint8_t> out(first, first + static_cast<std::ptrdiff_t>(count));
    position_ += count;
    return out;
}

void ByteBuffer::WriteByte(std::uint8_t v) {
    CheckWritable("WriteByte");
    bytes_.push_back(v);
}
void ByteBuffer::WriteInt(std::int32_t v) {
    CheckWritable("WriteInt");
    Put(v, kLittle);
}
void ByteBuffer::WriteShort(std::uint16_t v) {
    CheckWritable("WriteShort");
    // The cast keeps the 16 bits: 65535 turns into -1, stored as FF FF, and ReadShort casts it
    // back to 65535.
    Put(static_cast<std::int16_t>(v), kLittle);
}
void ByteBuffer::WriteLong(std::int64_t v) {
    CheckWritable("WriteLong");
    Put(v, kLittle);
}
void ByteBuffer::WriteFloat(float v) {
    CheckWritable("WriteFloat");
    Put(v, kBig);
}
void ByteBuffer::WriteDouble(double v) {
    CheckWritable("WriteDouble");
    Put(v, kBig);
}

void ByteBuffer::WriteString(const std::string& v) {
    CheckWritable("WriteString");
    // The limit counts bytes, not characters, and is tested before anything is appended, so a
    // refused text leaves the buffer unchanged. "ab" is stored as 02 00 61 62.
    if (v.size() > std::numeric_limits<std::uint16_t>::max())
        Fail("WriteString", std::to_string(v.size()) + " bytes do not fit a 16-bit length");
    Put(static_cast<std::uint16_t>(v.size()), kLittle);
    bytes_.insert(bytes_.end(), v.begin(), v.end());
}

void ByteBuffer::WriteBytes(const std::vector<std::uint8_t>& v) {
    CheckWritable("WriteBytes");
    if (v.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        Fail("WriteBytes", "too many bytes for a 32-bit length");
    Put(static_cast<std::int32_t>(v.size()), kLittle);
    bytes_.insert(bytes_.end(), v.begin(), v.end());
}

std::uint8_t ByteBuffer::ReadByte() {
    return Take<std::uint8_t>("ReadByte", kLittle);
}
std::int32_t ByteBuffer::ReadInt() {
    return Take<std::int32_t>("ReadInt", kLittle);
}
std::uint16_t ByteBuffer::ReadShort() {
    return static_cast<std::uint16_t>(Take<std::int16_t>("ReadShort", kLittle));
}
std::int64_t ByteBuffer::ReadLong() {
    return Take<std::int64_t>("ReadLong", kLittle);
}
float ByteBuffer::ReadFloat() {
    return Take<float>("ReadFloat", kBig);
}
double ByteBuffer::ReadDouble() {
    return Take<double>("ReadDouble", kBig);
}

std::string ByteBuffer::ReadString() {
    std::size_t n = Take<std::uint16_t>("ReadString", kLittle);
    // The prefix is already consumed here; if fewer than n bytes follow, this throws with the
    // position just after the prefix.
    std::vector<std::uint8_t> raw = ReadRaw("ReadString", n);
    return std::string(raw.begin(), raw.end());
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
    std::int32_t n = Take<std::int32_t>("ReadBytes", kLittle);
    // Must precede the cast to size_t, which would turn -1 into an enormous count.
    if (n < 0) Fail("ReadBytes", "negative length " + std::to_string(n));
    return ReadRaw("ReadBytes", static_cast<std::size_t>(n));
}

std::vector<std::uint8_t> ByteBuffer::ToBytes() {
    CheckWritable("ToBytes");
    return bytes_;
}

void ByteBuffer::Flush() {
    // Writes go straight into the vector, so there is nothing to push out; only the state check
    // remains.
    CheckWritable("Flush");
}

}  // namespace ScriptKit
