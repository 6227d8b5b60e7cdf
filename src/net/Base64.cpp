#include "net/Base64.h"

#include <array>
#include <cstdint>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEB_BASE64_AVX512 1
#endif

namespace ZebFramework::Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kBad = 0x01000000u;

// One table per position of a quad, each value already shifted into place,
// so a quad decodes with four loads and three ORs; any bad character sets
// kBad in the sum.
struct Tables {
    std::array<std::uint32_t, 256> at[4];
    std::array<std::int8_t, 256> sextet;
    constexpr Tables() : at{}, sextet{} {
        for (auto& t : at) t.fill(kBad);
        sextet.fill(-1);
        for (int i = 0; i < 64; ++i) {
            auto c = static_cast<unsigned char>(kAlphabet[i]);
            auto v = static_cast<std::uint32_t>(i);
            at[0][c] = v << 18;
            at[1][c] = v << 12;
            at[2][c] = v << 6;
            at[3][c] = v;
            sextet[c] = static_cast<std::int8_t>(i);
        }
    }
};
constexpr Tables kTables;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void Put3(char* out, std::uint32_t v) {
    out[0] = static_cast<char>(v >> 16);
    out[1] = static_cast<char>(v >> 8);
    out[2] = static_cast<char>(v);
}

// The careful path: blanks skipped, padding checked. `written` bytes are
// already in out.
std::size_t DecodeCareful(std::string_view text, char* out, std::size_t written) {
    std::uint32_t acc = 0;
    int filled = 0, padding = 0;
    for (char c : text) {
        if (IsBlank(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = kTables.sextet[static_cast<unsigned char>(c)];
        if (v < 0 || padding > 0) return kInvalid;  // bad character, or data after padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (++filled == 4) {
            Put3(out + written, acc);
            written += 3;
            acc = 0;
            filled = 0;
        }
    }
    // What is left must be a quad finished by its padding: xx== or xxx=.
    if (padding == 0) return filled == 0 ? written : kInvalid;
    if (padding > 2 || filled + padding != 4 || filled < 2) return kInvalid;
    acc <<= 6 * padding;
    out[written++] = static_cast<char>(acc >> 16);
    if (filled == 3) out[written++] = static_cast<char>(acc >> 8);
    return written;
}

#if defined(ZEB_BASE64_AVX512)
// The sextet of each ASCII character, 0x80 for the rest.
struct Ascii {
    alignas(64) std::int8_t value[128];
    constexpr Ascii() : value{} {
        for (auto& v : value) v = static_cast<std::int8_t>(0x80);
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
};
constexpr Ascii kAscii;

// 64 characters at a time: two table permutes, two multiply-adds that pack
// each quad's sextets into 24 bits, one permute that lays the bytes out.
// Stops before the first block holding anything but the alphabet (blanks,
// padding, bad bytes), and before the last 4 characters, for the careful path.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] std::size_t DecodeAvx512(const unsigned char* in,
                                                                        std::size_t n, char* out,
                                                                        std::size_t& written) {
    const __m512i low = _mm512_load_si512(kAscii.value), high = _mm512_load_si512(kAscii.value + 64);
    alignas(64) std::int8_t order[64] = {};
    for (int j = 0; j < 48; ++j) order[j] = static_cast<std::int8_t>(j / 3 * 4 + 2 - j % 3);
    const __m512i layout = _mm512_load_si512(order);
    std::size_t i = 0;
    while (i + 68 <= n) {
        const __m512i text = _mm512_loadu_si512(in + i);
        const __m512i sextets = _mm512_permutex2var_epi8(low, text, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(sextets, text)) != 0) break;
        const __m512i pairs = _mm512_maddubs_epi16(sextets, _mm512_set1_epi32(0x01400140));
        const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out + written, 0x0000FFFFFFFFFFFFull,
                                _mm512_maskz_permutexvar_epi8(~0ull, layout, quads));
        written += 48;
        i += 64;
    }
    return i;
}
#endif

}  // namespace

std::size_t Decode(std::string_view text, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size(), i = 0, written = 0;
#if defined(ZEB_BASE64_AVX512)
    static const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    if (avx512) i = DecodeAvx512(in, n, out, written);
#endif
    // Whole quads without blanks or padding; the last quad may hold padding,
    // so it is left to the careful path.
    while (i + 8 <= n) {
        std::uint32_t v = kTables.at[0][in[i]] | kTables.at[1][in[i + 1]] | kTables.at[2][in[i + 2]] |
                          kTables.at[3][in[i + 3]];
        if (v & kBad) break;
        Put3(out + written, v);
        written += 3;
        i += 4;
    }
    return DecodeCareful(text.substr(i), out, written);
}

bool Decode(std::string_view text, std::string& out) {
    out.resize(MaxDecodedSize(text.size()));
    std::size_t n = Decode(text, out.data());
    if (n == kInvalid) {
        out.clear();
        return false;
    }
    out.resize(n);
    return true;
}

std::string Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace ZebFramework::Base64
