// simdjson parses the text, nlohmann's parser stays the reference: every text the fast parser
// refuses, and the few texts where the two would give different values, go through nlohmann.
#include "shell/internal/json_body.h"

#include <simdjson.h>

namespace shell::detail {
namespace {

static_assert(json_body_padding >= simdjson::SIMDJSON_PADDING);

// A parser keeps its buffers sized for the largest text it has seen, so that the next download
// chunk (a few MiB) reuses memory already mapped; a rare larger text gets a parser of its own
// rather than leaving that much reserved behind it.
constexpr std::size_t kept_parser_limit = 8 << 20;

struct Conversion {
    // A zero integer: from "0" or from "-0", which nlohmann keeps as a signed integer.
    bool saw_integer_zero = false;
};

// nlohmann keeps a non-negative integer as unsigned, a negative one as signed.
Json convert(simdjson::dom::element element, Conversion& conversion) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::ARRAY: {
            Json array = Json::array();
            auto& items = array.get_ref<Json::array_t&>();
            for (simdjson::dom::element item : simdjson::dom::array(element)) {
                items.push_back(convert(item, conversion));
            }
            return array;
        }
        case element_type::OBJECT: {
            Json object = Json::object();
            auto& members = object.get_ref<Json::object_t&>();
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
                // A repeated key keeps its last value, as nlohmann does.
                members.insert_or_assign(std::string(member.key),
                                         convert(member.value, conversion));
            }
            return object;
        }
        case element_type::STRING:
            return Json(std::string(std::string_view(element)));
        case element_type::INT64: {
            const std::int64_t value = element.get_int64().value_unsafe();
            if (value >= 0) {
                conversion.saw_integer_zero |= value == 0;
                return Json(static_cast<std::uint64_t>(value));
            }
            return Json(value);
        }
        case element_type::UINT64:
            return Json(element.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return Json(element.get_double().value_unsafe());
        case element_type::BOOL:
            return Json(element.get_bool().value_unsafe());
        case element_type::NULL_VALUE:
            break;
    }
    return Json(nullptr);
}

std::optional<Json> parse_with_nlohmann(const std::string& body) {
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Json> parse_with_simdjson(simdjson::dom::parser& parser, const std::string& body) {
    // Read in place when the string has the spare capacity, else from a padded copy.
    auto parsed = parser.parse(body);
    if (parsed.error() != simdjson::SUCCESS) {
        return std::nullopt;
    }
    Conversion conversion;
    Json value = convert(parsed.value_unsafe(), conversion);
    if (conversion.saw_integer_zero && body.find("-0") != std::string::npos) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Json> parse_json_body(const std::string& body) {
    std::optional<Json> value;
    if (body.size() <= kept_parser_limit) {
        thread_local simdjson::dom::parser parser;
        value = parse_with_simdjson(parser, body);
    } else {
        simdjson::dom::parser parser;
        value = parse_with_simdjson(parser, body);
    }
    return value ? std::move(value) : parse_with_nlohmann(body);
}

}  // namespace shell::detail
