// IPv4 hosts in every number form browsers accept, and IPv6 hosts with their compressed form.
#include <vector>

#include "url/internal.h"

namespace shell::url::detail {

namespace {

// Larger than any value an IPv4 part may have; parts saturate here so long inputs cannot
// overflow.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

// One part of an IPv4 address in decimal, octal ("0" prefix) or hexadecimal ("0x" prefix).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is no number, which is what makes parse_ipv4 reject "1..2".
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // Hexadecimal is tested first, since both prefixes start with '0'. A bare "0x" leaves no
    // digits and counts as 0, while a lone "0" is too short for either prefix and is read as
    // decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        unsigned digit = 0;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = static_cast<unsigned>(hex_value(c));
        } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            // A digit outside the radix fails the whole part, so "08" is no number.
            return std::nullopt;
        }
        value = value * radix + digit;
        // From the cap, the next step reaches at most 2^40 * 16 + 15, which fits in 64 bits. The
        // cap is also above 2^32, the highest limit in parse_ipv4, so a saturated part is still
        // rejected there.
        if (value > kTooLarge) {
            value = kTooLarge;
        }
    }
    return value;
}

// The parts are views into the input and must not outlive it. There is always at least one, even
// for empty input, so parse_ipv4 may call back() on the result.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    // The last label decides; one trailing dot is ignored.
    if (domain.ends_with('.')) {
        if (domain.size() == 1) {
            return false;
        }
        domain.remove_suffix(1);
    }
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    bool all_digits = !last.empty();
    for (char c : last) {
        all_digits = all_digits && is_ascii_digit(c);
    }
    return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // Drops the empty part after one trailing dot. The size check keeps the single empty part of
    // an empty input, which then fails as a number.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::nullopt;
        }
    }
    // The last part fills all the bytes the others leave: with four parts it must be below 2^8,
    // with two below 2^24, and alone below 2^32. That last limit is why the arithmetic is 64 bits
    // wide.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return std::nullopt;
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // For "127.1" this adds 127 << 24 to 1, which is 127.0.0.1.
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
    return out;
}

std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
    Ipv6Address address{};
    // Index of the next piece to fill; it goes up to 8 when the address is full.
    std::size_t piece = 0;
    // Index of the first piece after "::", empty while no "::" has been seen.
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end gives kEof, so looking ahead needs no bounds check.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : kEof; };

    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return std::nullopt;
        }
        p += 2;
        compress = ++piece;
    }
    while (at(p) != kEof) {
        if (piece == 8) {
            return std::nullopt;
        }
        // The ':' after a piece has already been consumed, so one found here completes a "::". A
        // second "::" is refused because the zeros could not be divided between the two.
        if (at(p) == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // A fifth hex digit is left unread and fails below, being neither ':' nor the end.
        while (length < 4 && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0 || piece > 6) {
                return std::nullopt;
            }
            // The digits were read as hexadecimal; go back and read them again as decimal.
            p -= length;
            int numbers_seen = 0;
            while (at(p) != kEof) {
                if (numbers_seen > 0) {
                    if (at(p) != '.' || numbers_seen >= 4) {
                        return std::nullopt;
                    }
                    ++p;
                }
                if (!is_ascii_digit(at(p))) {
                    return std::nullopt;
                }
                std::optional<unsigned> ipv4_piece;
                while (is_ascii_digit(at(p))) {
                    const unsigned number = at(p) - '0';
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        // A zero followed by another digit is a leading zero, which is not allowed
                        // here, unlike in parse_ipv4.
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return std::nullopt;
                    }
                    ++p;
                }
                // Two decimal numbers share a piece: 1.2 gives 1 * 256 + 2 = 0x0102. The index
                // moves on after the second and fourth number.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single ':' may not end the address. "1::" passes, as its second ':' is still to be
            // read at this point.
            if (at(p) == kEof) {
                return std::nullopt;
            }
        } else if (at(p) != kEof) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first, leaving the zeros between. For
        // "1::2" the 2 was stored at index 2, with compress 2 and piece 3, so one swap takes it to
        // index 7.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
    // lets the first of equal runs win.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        // When piece i is not zero, j has not moved, so step by one or the loop would not end.
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            // A piece written before the run has already added its own ':', so one more makes
            // "::"; at the start both are needed.
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Skips leading zeros but keeps the last digit, so a zero piece outside the run is
            // written as "0".
            if (digit == 0 && leading && shift != 0) {
                continue;
            }
            leading = false;
            out.push_back(kHex[digit]);
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
    return out;
}

}  // namespace shell::url::detail
