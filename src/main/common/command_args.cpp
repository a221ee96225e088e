#include "main/common/command_args.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "main/common/script_quote.h"

namespace app {
namespace {

std::string wrap(const CommandArgs& args, std::string_view key, std::string_view inner) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(args.command).append("`: ").append(inner);
    return text;
}

// A float as the JSON reader writes it: the shortest digits that read back as the same
// value, in positional notation (zeros filled in, never an exponent), with a decimal point.
std::string float_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') {
            digits += c;
        }
    }
    // The first digit stands at 10^exponent.
    const int exponent = std::stoi(std::string(scientific.substr(e + 1)));
    const int point = exponent + 1;  // digits before the decimal point
    std::string text = negative ? "-" : "";
    if (point <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }
    return text;
}

std::string unexpected_text(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + float_text(value.get<double>()) + "`";
        case nlohmann::json::value_t::string:
            return "string " + quote_script_string(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "byte array";
    }
}

// The member `key`: an error text for a byte payload, nullptr when missing.
ArgResult<const nlohmann::json*> member(const CommandArgs& args, std::string_view key) {
    if (!args.payload) {
        std::string inner = "command ";
        inner.append(args.command).append(" expected a value for key ").append(key);
        inner += " but the IPC call used a bytes payload";
        return std::unexpected(wrap(args, key, inner));
    }
    if (!args.payload->is_object()) {
        return nullptr;
    }
    const auto found = args.payload->find(key);
    return found == args.payload->end() ? nullptr : &*found;
}

// The member `key` when present and not null; nullptr means absent.
ArgResult<const nlohmann::json*> optional_member(const CommandArgs& args, std::string_view key) {
    auto value = member(args, key);
    if (value && *value && (*value)->is_null()) {
        return nullptr;
    }
    return value;
}

// A double as T; a value beyond a float's range becomes an infinity of its sign.
template <class T>
T narrow_number(double value) {
    if constexpr (std::is_same_v<T, float>) {
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
            const float infinity = std::numeric_limits<float>::infinity();
            return value > 0 ? infinity : -infinity;
        }
    }
    return static_cast<T>(value);
}

template <class T>
ArgResult<std::optional<T>> read_optional_number(const CommandArgs& args, std::string_view key,
                                                 std::string_view expected) {
    const auto value = optional_member(args, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return std::optional<T>();
    }
    if (!(*value)->is_number()) {
        return std::unexpected(wrap(args, key, invalid_type_text(**value, expected)));
    }
    return std::optional<T>(narrow_number<T>((*value)->get<double>()));
}

}  // namespace

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
    std::string text = "invalid type: " + unexpected_text(value) + ", expected ";
    text.append(expected);
    return text;
}

namespace {

// The text of a required string member, in the payload itself.
ArgResult<const std::string*> string_member(const CommandArgs& args, std::string_view key) {
    const auto value = member(args, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        std::string inner = "command ";
        inner.append(args.command).append(" missing required key ").append(key);
        return std::unexpected(wrap(args, key, inner));
    }
    if (!(*value)->is_string()) {
        return std::unexpected(wrap(args, key, invalid_type_text(**value, "a string")));
    }
    return &(*value)->get_ref<const std::string&>();
}

// The text of an optional string member, in the payload itself; null when absent.
ArgResult<const std::string*> optional_string_member(const CommandArgs& args,
                                                     std::string_view key) {
    const auto value = optional_member(args, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return nullptr;
    }
    if (!(*value)->is_string()) {
        return std::unexpected(wrap(args, key, invalid_type_text(**value, "a string")));
    }
    return &(*value)->get_ref<const std::string&>();
}

}  // namespace

ArgResult<std::string> read_string(const CommandArgs& args, std::string_view key) {
    const auto text = string_member(args, key);
    if (!text) {
        return std::unexpected(text.error());
    }
    return **text;
}

ArgResult<std::optional<std::string>> read_optional_string(const CommandArgs& args,
                                                           std::string_view key) {
    const auto text = optional_string_member(args, key);
    if (!text) {
        return std::unexpected(text.error());
    }
    return *text ? std::optional<std::string>(**text) : std::nullopt;
}

ArgResult<std::optional<float>> read_optional_f32(const CommandArgs& args, std::string_view key) {
    return read_optional_number<float>(args, key, "f32");
}

ArgResult<std::optional<double>> read_optional_f64(const CommandArgs& args, std::string_view key) {
    return read_optional_number<double>(args, key, "f64");
}

ArgResult<std::optional<std::uint64_t>> read_optional_u64(const CommandArgs& args,
                                                          std::string_view key) {
    const auto value = optional_member(args, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return std::optional<std::uint64_t>();
    }
    const nlohmann::json& number = **value;
    if (number.is_number_unsigned()) {
        return std::optional<std::uint64_t>(number.get<std::uint64_t>());
    }
    if (number.is_number_integer() && number.get<std::int64_t>() >= 0) {
        return std::optional<std::uint64_t>(static_cast<std::uint64_t>(number.get<std::int64_t>()));
    }
    if (number.is_number_integer()) {
        const std::string inner = "invalid value: integer `" +
                                  std::to_string(number.get<std::int64_t>()) + "`, expected u64";
        return std::unexpected(wrap(args, key, inner));
    }
    return std::unexpected(wrap(args, key, invalid_type_text(number, "u64")));
}

ArgReader::ArgReader(std::string_view command, nlohmann::json* payload)
    : command_(command), payload_(payload) {}

ArgReader::ArgReader(shell::Invocation& call)
    : ArgReader(call.command, std::get_if<nlohmann::json>(&call.payload)) {}

template <class T>
T ArgReader::keep(ArgResult<T> result) {
    if (!result) {
        error_ = std::move(result.error());
        return T();
    }
    return std::move(*result);
}

// The reader was given the payload to take from, so the validated text is moved out of it.
std::string ArgReader::string(std::string_view key) {
    if (error_) {
        return {};
    }
    const auto text = keep(string_member({command_, payload_}, key));
    return text ? std::move(*const_cast<std::string*>(text)) : std::string();
}

std::optional<std::string> ArgReader::opt_string(std::string_view key) {
    if (error_) {
        return std::nullopt;
    }
    const auto text = keep(optional_string_member({command_, payload_}, key));
    return text ? std::optional<std::string>(std::move(*const_cast<std::string*>(text)))
                : std::nullopt;
}

std::optional<float> ArgReader::opt_f32(std::string_view key) {
    return error_ ? std::nullopt : keep(read_optional_f32({command_, payload_}, key));
}

std::optional<double> ArgReader::opt_f64(std::string_view key) {
    return error_ ? std::nullopt : keep(read_optional_f64({command_, payload_}, key));
}

std::optional<std::uint64_t> ArgReader::opt_u64(std::string_view key) {
    return error_ ? std::nullopt : keep(read_optional_u64({command_, payload_}, key));
}

}  // namespace app
