#pragma once
// ScriptKit.ByteBuffer: a byte buffer for binary messages. A buffer made
// without data is written; one made from bytes is read from the start. The
// integers are little-endian; floats and doubles are big-endian (their byte
// order is reversed against the integers, as the peers expect). Misuse (a
// write to a reading buffer, a read past the end, a closed buffer, a text
// longer than its 16-bit length prefix) throws std::runtime_error, which
// scripts see as an error.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ScriptKit {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    // Reads `data` from the start; with no data, an empty buffer for writing.
    explicit ByteBuffer(std::optional<std::vector<std::uint8_t>> data);

    void Close();

    void WriteByte(std::uint8_t v);
    void WriteInt(std::int32_t v);
    void WriteShort(std::uint16_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteString(const std::string& v);
    void WriteBytes(const std::vector<std::uint8_t>& v);
    void WriteBuffer(const std::vector<std::uint8_t>& v) { WriteBytes(v); }

    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    // Read as a signed 16-bit value, handed back as its unsigned form.
    std::uint16_t ReadShort();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    std::vector<std::uint8_t> ReadBytes();
    std::vector<std::uint8_t> ReadBuffer() { return ReadBytes(); }

    // Everything written so far.
    std::vector<std::uint8_t> ToBytes();
    void Flush();

    bool IsReading() const { return reading_; }
    bool IsClosed() const { return closed_; }
    // Bytes not read yet.
    std::size_t Remaining() const { return bytes_.size() - position_; }

  private:
    void CheckWritable(const char* op) const;
    void CheckReadable(const char* op, std::size_t count) const;
    template <class T>
    void Put(T v, std::endian order);
    template <class T>
    T Take(const char* op, std::endian order);
    std::vector<std::uint8_t> ReadRaw(const char* op, std::size_t count);

    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool reading_ = false;
    bool closed_ = false;
};

}  // namespace ScriptKit
