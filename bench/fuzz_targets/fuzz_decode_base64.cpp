// libFuzzer driver for decode_base64, built and run by bench/fuzz. The decoder takes whole
// quads of letters on a fast path and everything else byte by byte; the driver compares it
// with a plain decoder of the same rules, and checks that the standard encoding of the input's
// bytes decodes back to them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/common/base64.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The rules one byte at a time: blanks skipped, the first "=" ends, anything else outside the
// standard alphabet fails, leftover bits are dropped.
std::optional<Bytes> plain_decode(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            continue;
        }
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) {
            return std::nullopt;
        }
        bits = (bits << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    return bytes;
}

std::string encode(const std::uint8_t* data, std::size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t left = size - i;
        std::uint32_t group = std::uint32_t{data[i]} << 16;
        group |= left > 1 ? std::uint32_t{data[i + 1]} << 8 : 0;
        group |= left > 2 ? std::uint32_t{data[i + 2]} : 0;
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = app::decode_base64(text);
    const auto expected = plain_decode(text);
    if (decoded.has_value() != expected.has_value()) {
        fail(decoded ? "accepted a text the rules refuse" : "refused a text the rules accept");
    }
    if (!decoded && decoded.error() != "bad base64") {
        fail("a refusal other than \"bad base64\"");
    }
    if (decoded && *decoded != *expected) {
        fail("decoded other bytes than the rules give");
    }
    const auto round_trip = app::decode_base64(encode(data, size));
    if (!round_trip || *round_trip != Bytes(data, data + size)) {
        fail("the standard encoding of the input does not decode back to it");
    }
    return 0;
}
