// Nanoseconds per parse of the panel address and of a long internationalised,
// percent-encoded address, and per serialisation.
#include <benchmark/benchmark.h>

#include "url/url.h"

namespace {

namespace url = shell::url;

constexpr const char* kPanel = "https://panel.tolvo.example/app/ormelith?standalone=1&sv=1.0.0.13";
// The literal is split after \xBC because a hex escape takes every hex digit that follows, so the
// "c" of "cher" would otherwise join the escape.
constexpr const char* kLong =
    "https://user:p%40ss@b\xC3\xBC"
    "cher.\xE4\xBE\x8B\xE3\x81\x88.tolvo.example:8443"
    "/%7Efolder/../caf\xC3\xA9/na%C3%AFve/./file%20name.html"
    "?q=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85&x=%2F%3F#frag\xE2\x80\x94ment";

void parse_url(benchmark::State& state, const char* input) {
    for (auto _ : state) {
        auto parsed = url::parse(input);
        // Keeps the otherwise unused result alive, so the optimiser cannot drop the parse being
        // timed.
        benchmark::DoNotOptimize(parsed);
    }
}

void serialize_url(benchmark::State& state, const char* input) {
    // Parsed once, ahead of the timed loop, so the figure covers href() only. The input has to
    // parse, since the result is dereferenced unchecked.
    const auto parsed = url::parse(input);
    for (auto _ : state) {
        auto href = url::href(*parsed);
        benchmark::DoNotOptimize(href);
    }
}

BENCHMARK_CAPTURE(parse_url, panel, kPanel);
BENCHMARK_CAPTURE(parse_url, long_idn_percent_encoded, kLong);
BENCHMARK_CAPTURE(serialize_url, panel, kPanel);

}  // namespace

BENCHMARK_MAIN();
