#pragma once
// Bounds-checked big-endian reads over a byte view, for the file headers
// the host parses (fonts, movies). A read past the end reads as zero and
// marks the reader failed, so parsers check once at the end.
#include <cstdint>
#include <string_view>

namespace engine {

class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t Be(std::size_t offset, int width) {
        if (offset > bytes_.size() || bytes_.size() - offset < static_cast<std::size_t>(width)) {
            failed_ = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[offset + i]);
        return v;
    }
    std::uint16_t U16(std::size_t offset) { return static_cast<std::uint16_t>(Be(offset, 2)); }
    std::uint32_t U32(std::size_t offset) { return static_cast<std::uint32_t>(Be(offset, 4)); }
    std::uint64_t U64(std::size_t offset) { return Be(offset, 8); }
    std::string_view Tag(std::size_t offset) {
        if (offset > bytes_.size() || bytes_.size() - offset < 4) return failed_ = true, std::string_view();
        return bytes_.substr(offset, 4);
    }
    std::size_t size() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }
    bool failed() const { return failed_; }

  private:
    std::string_view bytes_;
    bool failed_ = false;
};

}  // namespace engine
