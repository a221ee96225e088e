// Domain to ASCII: UTS 46 processing with the options of the URL Standard.
//
// ICU's UTS 46 implementation does the Unicode work. It is the same library, in the same
// version, that the web view's own URL parser calls, so both map and reject the same domains.
// (libidn2 was tried first: it applies IDNA2008's rules on top of UTS 46 and so rejects
// symbols, emoji and hyphen placements the URL Standard allows.)
#include <array>
#include <memory>

#include <unicode/uidna.h>

#include "url/internal.h"
#include "url/url.h"

namespace shell::url {

namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

// CheckBidi and CheckJoiners are on, processing is nontransitional; UseSTD3ASCIIRules follows
// beStrict. A UIDNA instance is immutable and safe to share between threads.
const UIDNA* processor(bool be_strict) {
    static const auto make = [](std::uint32_t options) {
        UErrorCode status = U_ZERO_ERROR;
        IdnaPtr idna{uidna_openUTS46(options, &status)};
        return U_SUCCESS(status) ? std::move(idna) : IdnaPtr{};
    };
    constexpr std::uint32_t kOptions =
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
    static const IdnaPtr lenient = make(kOptions);
    static const IdnaPtr strict = make(kOptions | UIDNA_USE_STD3_RULES);
    return be_strict ? strict.get() : lenient.get();
}

// Errors that only CheckHyphens and VerifyDnsLength report; both are off unless beStrict.
constexpr std::uint32_t kStrictOnlyErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> unicode_to_ascii(std::string_view domain, bool be_strict) {
    const UIDNA* idna = processor(be_strict);
    if (idna == nullptr || domain.size() > 0x7FFFFFF) {
        return std::nullopt;
    }
    std::string out(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        std::uint32_t errors = info.errors;
        if (!be_strict) {
            errors &= ~kStrictOnlyErrors;
        }
        if (U_FAILURE(status) || errors != 0) {
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// A domain forbids what a host forbids, and also the C0 controls, '%' and U+007F; looked up
// in a table made at compile time, as every byte of every domain is checked.
constexpr auto kForbiddenInDomain = [] {
    std::array<bool, 256> table{};
    for (unsigned c = 0; c < table.size(); ++c) {
        table[c] = c <= 0x1F || c == '%' || c == 0x7F || detail::is_forbidden_host_code_point(c);
    }
    return table;
}();

bool is_forbidden_domain_code_point(unsigned char c) {
    return kForbiddenInDomain[c];
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    bool ascii = true;
    for (char c : domain) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    std::optional<std::string> result;
    if (ascii && !be_strict) {
        // Browsers accept every ASCII domain as it is, lower-cased, even where UTS 46 would
        // object to a "xn--" label; the host parser still rejects the forbidden code points.
        result.emplace(domain);
        for (char& c : *result) {
            c = static_cast<char>(detail::ascii_lower(static_cast<unsigned char>(c)));
        }
    } else {
        result = unicode_to_ascii(domain, be_strict);
    }
    if (!result || result->empty()) {
        return std::nullopt;
    }
    for (char c : *result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace shell::url
