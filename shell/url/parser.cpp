// Entry to the basic URL parser: input clean-up and the loop that drives the states.
#include "url/parser.h"

namespace shell::url {

namespace {

using detail::Parser;
using detail::State;
using detail::Step;

Step run_state(Parser& p) {
    switch (p.state) {
        case State::scheme_start:
        case State::scheme:
        case State::no_scheme:
        case State::special_relative_or_authority:
        case State::path_or_authority:
        case State::relative:
        case State::relative_slash:
        case State::special_authority_slashes:
        case State::special_authority_ignore_slashes:
            return detail::scheme_states(p);
        case State::authority:
        case State::host:
        case State::port:
            return detail::authority_states(p);
        case State::file:
        case State::file_slash:
        case State::file_host:
            return detail::file_states(p);
        case State::path_start:
        case State::path:
        case State::opaque_path:
        case State::query:
        case State::fragment:
            break;
    }
    return detail::path_states(p);
}

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
std::u32string clean_input(std::string_view input) {
    std::u32string text = detail::utf8_decode(input);
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1] <= 0x20) {
        --end;
    }
    std::size_t kept = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = text[i];
        if (c != 0x09 && c != 0x0A && c != 0x0D) {
            text[kept++] = c;
        }
    }
    text.resize(kept);
    return text;
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
    Parser p;
    p.input = clean_input(input);
    p.buffer.reserve(p.input.size());
    p.base = base;
    const auto size = static_cast<std::ptrdiff_t>(p.input.size());
    // Every state either consumes a code point or moves on to a later state, so this ends;
    // the bound only guards against a mistake turning into a hang.
    for (std::ptrdiff_t steps = 0; steps <= 8 * size + 64; ++steps) {
        if (run_state(p) == Step::failure) {
            return std::nullopt;
        }
        if (p.pointer >= size) {
            return std::move(p.url);
        }
        ++p.pointer;
    }
    return std::nullopt;
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
    const auto base_url = parse(base, nullptr);
    if (!base_url) {
        return std::nullopt;
    }
    return parse(input, &*base_url);
}

}  // namespace shell::url
