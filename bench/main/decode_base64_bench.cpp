// Throughput of the chunk decoder on a chunk of the size pages send (about 2.8 MiB of base64
// text, 2 MiB of bytes), plain and with line breaks every 76 letters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "main/common/base64.h"

namespace {

// Encodes whole groups of three bytes and writes no "=" padding: one or two bytes left over are
// dropped, and an input under three bytes gives an empty text. A line_length of 0 means no line
// breaks.
std::string encode(const std::string& bytes, std::size_t line_length) {
    constexpr const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t column = 0;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        const auto c = static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[a >> 2];
        text += kAlphabet[((a & 3) << 4) | (b >> 4)];
        text += kAlphabet[((b & 15) << 2) | (c >> 6)];
        text += kAlphabet[c & 63];
        column += 4;
        // Letters come four at a time, so a break falls only between groups: 76 is met exactly
        // after 19 groups, while 70 would break at 72.
        if (line_length && column >= line_length) {
            text += '\n';
            column = 0;
        }
    }
    return text;
}

std::string random_bytes(std::size_t size) {
    // The fixed seed gives each run the same bytes, so timings compare on equal input.
    std::mt19937_64 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

void decode_chunk(benchmark::State& state, std::size_t line_length) {
    // Built ahead of the timed loop, so encoding is not measured. The 2097154 bytes make 699051
    // groups, one byte dropped: 2796204 letters, plus 36792 line breaks at 76 columns.
    const std::string text = encode(random_bytes(2 * 1024 * 1024 + 2), line_length);
    for (auto _ : state) {
        auto bytes = app::decode_base64(text);
        // Keeps the compiler from discarding a decode whose result nothing else reads.
        benchmark::DoNotOptimize(bytes);
    }
    // Base64 text read per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // Counts text in units of 10^6 bytes, line breaks included; kIsRate divides the total by the
    // elapsed time.
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6,
        benchmark::Counter::kIsRate);
    state.counters["chunk_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

void BM_decode_base64_chunk(benchmark::State& state) {
    decode_chunk(state, 0);
}
void BM_decode_base64_chunk_76_columns(benchmark::State& state) {
    decode_chunk(state, 76);
}

BENCHMARK(BM_decode_base64_chunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decode_base64_chunk_76_columns)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
