#include "main/common/base64.h"

#include <array>
#include <cstring>

namespace app {
namespace {

// Byte classes of the one-byte table: a sextet value 0..63, or one of these markers.
constexpr std::uint8_t kSkip = 0x40;
constexpr std::uint8_t kEnd = 0x41;
constexpr std::uint8_t kBad = 0xFF;

constexpr int sextet_of(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

constexpr std::array<std::uint8_t, 256> kClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int value = sextet_of(static_cast<unsigned char>(c));
        if (value >= 0) {
            table[c] = static_cast<std::uint8_t>(value);
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            table[c] = kSkip;
        } else if (c == '=') {
            table[c] = kEnd;
        } else {
            table[c] = kBad;
        }
    }
    return table;
}();

// Four tables holding each sextet already shifted to its place in a 24-bit group, so one quad
// of letters decodes with four loads and three ORs. Every byte that is not a letter of the
// alphabet sets bit 24, which marks the quad for the careful byte-at-a-time path.
constexpr std::uint32_t kNotLetter = 1u << 24;

constexpr std::array<std::uint32_t, 256> shifted_table(int shift) {
    std::array<std::uint32_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int value = sextet_of(static_cast<unsigned char>(c));
        table[c] = value >= 0 ? static_cast<std::uint32_t>(value) << shift : kNotLetter;
    }
    return table;
}

constexpr auto kQuad0 = shifted_table(18);
constexpr auto kQuad1 = shifted_table(12);
constexpr auto kQuad2 = shifted_table(6);
constexpr auto kQuad3 = shifted_table(0);

inline std::uint32_t decode_quad(const unsigned char* in) {
    return kQuad0[in[0]] | kQuad1[in[1]] | kQuad2[in[2]] | kQuad3[in[3]];
}

inline void put_group(std::uint8_t* out, std::uint32_t group) {
    out[0] = static_cast<std::uint8_t>(group >> 16);
    out[1] = static_cast<std::uint8_t>(group >> 8);
    out[2] = static_cast<std::uint8_t>(group);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = in + text.size();
    // Every four input bytes give at most three output bytes.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::uint8_t* out = bytes.data();

    std::uint32_t pending = 0;  // sextets of the group in progress
    int count = 0;              // how many sextets `pending` holds (0..3)
    while (in < end) {
        // Common case: at a group boundary, decode whole quads of letters, two at a time.
        if (count == 0) {
            while (end - in >= 8) {
                const std::uint32_t first = decode_quad(in);
                const std::uint32_t second = decode_quad(in + 4);
                if ((first | second) & kNotLetter) {
                    break;
                }
                put_group(out, first);
                put_group(out + 3, second);
                in += 8;
                out += 6;
            }
            if (end - in >= 4) {
                const std::uint32_t group = decode_quad(in);
                if (!(group & kNotLetter)) {
                    put_group(out, group);
                    in += 4;
                    out += 3;
                    continue;
                }
            }
            if (in == end) {
                break;
            }
        }
        // Careful path: one byte, which may be a blank, the end marker or a fault.
        const std::uint8_t value = kClass[*in++];
        if (value < kSkip) {
            pending = pending << 6 | value;
            if (++count == 4) {
                put_group(out, pending);
                out += 3;
                pending = 0;
                count = 0;
            }
        } else if (value == kEnd) {
            break;
        } else if (value == kBad) {
            return std::unexpected(std::string("bad base64"));
        }
    }
    // An incomplete final group: two sextets give one byte, three give two, one gives none.
    if (count == 2) {
        *out++ = static_cast<std::uint8_t>(pending >> 4);
    } else if (count == 3) {
        *out++ = static_cast<std::uint8_t>(pending >> 10);
        *out++ = static_cast<std::uint8_t>(pending >> 2);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

}  // namespace app
