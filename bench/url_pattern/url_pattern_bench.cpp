// The page-address check of every admitted command: parse the page address and match it
// against the three remote patterns of the permission table.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "acl/remote_pattern.h"
#include "tolvo_settings.h"
#include "url/url.h"
#include "url_pattern/url_pattern.h"

namespace {

namespace settings = tolvo::settings;
namespace up = shell::url_pattern;

std::string panel_address() {
    return "https://" + std::string(settings::panel_host) +
           "/app/ormelith?standalone=1&sv=1.0.0.13";
}

// Two exact hosts and one wildcard over the subdomains of the platform domain, so the benchmarks
// cover both kinds of host pattern.
std::vector<std::string> remote_pattern_texts() {
    return {"https://" + std::string(settings::panel_host),
            "https://" + std::string(settings::second_host),
            "https://*." + std::string(settings::platform_domain)};
}

std::vector<up::UrlPattern> remote_patterns() {
    std::vector<up::UrlPattern> patterns;
    for (const std::string& text : remote_pattern_texts()) {
        // The dereference relies on each text compiling; a settings value that yields no valid
        // pattern has no error path here.
        patterns.push_back(*shell::acl::compile_remote_entry_pattern(text));
    }
    return patterns;
}

// How many of the three patterns admit the address; all three are tried.
int count_matches(const std::vector<up::UrlPattern>& patterns, const shell::url::Url& url) {
    int count = 0;
    for (const up::UrlPattern& pattern : patterns) {
        // Adding up instead of returning at the first match keeps the cost independent of which
        // pattern admits the address. The result runs from 0 to 3.
        count += up::matches(pattern, url) ? 1 : 0;
    }
    return count;
}

void BM_ParsePanelAddress(benchmark::State& state) {
    const std::string address = panel_address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(shell::url::parse(address));
    }
}
BENCHMARK(BM_ParsePanelAddress);

void BM_MatchThreeRemotePatterns(benchmark::State& state) {
    // Patterns and address are prepared before the loop, so compiling and parsing stay out of the
    // measured time and only the three matches count.
    const auto patterns = remote_patterns();
    const auto url = *shell::url::parse(panel_address());
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_matches(patterns, url));
    }
}
BENCHMARK(BM_MatchThreeRemotePatterns);

void BM_ParseAndMatchPanelAddress(benchmark::State& state) {
    const auto patterns = remote_patterns();
    const std::string address = panel_address();
    for (auto _ : state) {
        // Parsing belongs to the timed work here, so this figure should come near the sum of the
        // parse-only and match-only benchmarks.
        const auto url = shell::url::parse(address);
        benchmark::DoNotOptimize(count_matches(patterns, *url));
    }
}
BENCHMARK(BM_ParseAndMatchPanelAddress);

void BM_ParseAndMatchForeignAddress(benchmark::State& state) {
    const auto patterns = remote_patterns();
    // The panel host is only the leading part of this host name: with a panel host of a.b the
    // address names a.b.evil.example. A plain text-prefix comparison would take it for the panel,
    // while a pattern has to look at the whole host.
    const std::string address = "https://" + std::string(settings::panel_host) +
                                ".evil.example/app/ormelith?standalone=1&sv=1.0.0.13";
    for (auto _ : state) {
        const auto url = shell::url::parse(address);
        benchmark::DoNotOptimize(count_matches(patterns, *url));
    }
}
BENCHMARK(BM_ParseAndMatchForeignAddress);

// Once per run, when the permission table is built.
void BM_CompileThreeRemotePatterns(benchmark::State& state) {
    // The texts are built once outside the loop. One iteration compiles all of them, so the
    // reported time is for three patterns, not for one.
    const auto texts = remote_pattern_texts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(shell::acl::compile_remote_entry_pattern(text));
        }
    }
}
BENCHMARK(BM_CompileThreeRemotePatterns);

}  // namespace

BENCHMARK_MAIN();
