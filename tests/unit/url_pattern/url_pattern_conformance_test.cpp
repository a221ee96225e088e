// Runs the web-platform-tests URL Pattern cases whose pattern is a constructor string (with or
// without a base URL) and checks the compiled components, the match and the groups, the way
// the browsers' URLPattern is tested. Cases are skipped, each with its reason, when they need
// what this matcher leaves out: custom regular expressions, repeat modifiers, the ignoreCase
// option, or inputs given as component dictionaries (matches() takes a parsed URL).
#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "url/url.h"
#include "url_pattern/create.h"
#include "url_pattern/url_pattern.h"

namespace {

using nlohmann::json;
namespace up = shell::url_pattern;

// The index into this list is shared by component_of() and component_values(); all three must keep
// the same order, or a pattern would be checked against another component's value.
constexpr std::array<const char*, 8> kComponents = {"protocol", "username", "password", "hostname",
                                                    "port",     "pathname", "search",   "hash"};

// The index must be below 8, as it is not checked. The reference points into p, not into the local
// array, so it lives as long as the pattern does.
const up::Component& component_of(const up::UrlPattern& p, std::size_t i) {
    const std::array<const up::Component*, 8> all = {&p.protocol, &p.username, &p.password,
                                                     &p.hostname, &p.port,     &p.pathname,
                                                     &p.search,   &p.hash};
    return *all[i];
}

// The value a URL gives each component when it is matched.
std::array<std::string, 8> component_values(const shell::url::Url& url) {
    // An absent host, port, query or fragment becomes the empty string, so a pattern cannot tell a
    // URL without a query from one whose query is empty.
    return {url.scheme,
            url.username,
            url.password,
            url.host.value_or(""),
            url.port ? std::to_string(*url.port) : "",
            shell::url::pathname(url),
            url.query.value_or(""),
            url.fragment.value_or("")};
}

// The data carries some lone UTF-16 surrogate escapes, which a JavaScript string holds but
// UTF-8 cannot; they become U+FFFD, as they do when a browser converts them to a URL string.
std::string replace_lone_surrogates(const std::string& text) {
    const auto hex_at = [&](std::size_t at) -> std::optional<unsigned> {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
            return std::nullopt;
        }
        unsigned value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            // Each digit shifts the value by four bits: D83D gives 13, 216, 3459 and then 55357.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Ordinary characters, and a backslash that ends the text, are copied as they are.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const auto unit = hex_at(i);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
            out.append(text, i, 2);  // any other escape, kept whole
            i += 2;
            continue;
        }
        const auto low = hex_at(i + 6);
        if (*unit <= 0xDBFF && low && *low >= 0xDC00 && *low <= 0xDFFF) {
            out.append(text, i, 12);
            i += 12;
        } else {
            out += "\\ufffd";
            i += 6;
        }
    }
    return out;
}

json load_cases() {
    std::ifstream file(std::string(TOLVO_WPT_DIR) + "/urlpatterntestdata.json");
    if (!file) {
        // A null value, unlike an empty array, tells the test that the file could not be opened,
        // and the test is then skipped.
        return json();
    }
    std::stringstream text;
    text << file.rdbuf();
    // The repair has to come before parsing, because the JSON library throws on a lone surrogate
    // escape.
    return json::parse(replace_lone_surrogates(text.str()));
}

// Results of the whole run. run_case() puts each case into exactly one of the four, and the texts
// are printed at the end.
struct Tally {
    int passed = 0;
    int not_constructor_strings = 0;
    std::vector<std::string> skipped;
    std::vector<std::string> failed;
};

using Groups = std::map<std::string, std::optional<std::string>>;

Groups expected_groups(const json& object) {
    Groups groups;
    for (const auto& [name, value] : object.items()) {
        // A null in the data means that the group took no part in the match, which differs from a
        // group that captured the empty string.
        groups[name] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    }
    return groups;
}

// The map is sorted by name, so equal groups give equal text, for example { 0="" id=undefined }.
std::string describe(const Groups& groups) {
    std::string out = "{";
    for (const auto& [name, value] : groups) {
        out += " " + name + "=" + (value ? "\"" + *value + "\"" : "undefined");
    }
    return out + " }";
}

// Tells whether the case lists this component as empty, where the data would otherwise imply a
// wildcard.
bool is_exactly_empty(const json& c, const char* component) {
    if (!c.contains("exactly_empty_components")) {
        return false;
    }
    for (const auto& name : c.at("exactly_empty_components")) {
        if (name == component) {
            return true;
        }
    }
    return false;
}

// The pattern text of every component; with a base URL only those the case names.
std::string check_components(const json& c, const up::UrlPattern& pattern, bool has_base) {
    const json expected_obj = c.value("expected_obj", json::object());
    std::string differences;
    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        // Stays unset when a base URL is given and the case says nothing of the component: the
        // base may have filled it in, so it is not compared.
        std::optional<std::string> expected;
        if (expected_obj.contains(kComponents[i])) {
            expected = expected_obj.at(kComponents[i]).get<std::string>();
        } else if (is_exactly_empty(c, kComponents[i])) {
            expected = "";
        } else if (!has_base) {
            // Without a base, a component the case does not mention has to be a full wildcard. A
            // case that names just a pathname thus expects "*" from the other seven, apart from
            // those listed as empty.
            expected = "*";
        }
        const std::string& actual = component_of(pattern, i).pattern;
        if (expected && actual != *expected) {
            differences += std::string(" ") + kComponents[i] + " is \"" + actual +
                           "\", expected \"" + *expected + "\";";
        }
    }
    return differences;
}

// Expects one input, or two when the second is a base URL. The list must not be empty, which
// run_case() makes sure of.
std::string check_match(const json& c, const up::UrlPattern& pattern,
                        const std::vector<std::string>& inputs) {
    std::optional<shell::url::Url> url;
    if (inputs.size() == 2) {
        if (const auto base = shell::url::parse(inputs[1])) {
            // If the base does not parse, url stays unset, and the case is treated as one whose
            // input did not match.
            url = shell::url::parse(inputs[0], &*base);
        }
    } else {
        url = shell::url::parse(inputs[0]);
    }
    const bool matched = url && up::matches(pattern, *url);
    const json& expected_match = c.at("expected_match");
    // Null is the expected result for both an input that does not match and one that does not
    // parse.
    if (expected_match.is_null()) {
        return matched ? " matched, expected no match;" : "";
    }
    if (!matched) {
        return url ? " did not match;" : " input did not parse;";
    }
    std::string differences;
    const auto values = component_values(*url);
    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        std::string expected_input;
        Groups expected;
        if (expected_match.contains(kComponents[i])) {
            expected_input = expected_match.at(kComponents[i]).at("input").get<std::string>();
            // The data lists a component only when its result is not the default one, so the
            // default is built below for the others.
            expected = expected_groups(expected_match.at(kComponents[i]).at("groups"));
        } else if (!is_exactly_empty(c, kComponents[i])) {
            expected["0"] = "";  // an unnamed wildcard component matching the empty value
        }
        const up::Component& component = component_of(pattern, i);
        std::vector<std::optional<std::string>> captured;
        // The overall match above gives no captures, so each component is matched again on its own
        // to collect them.
        up::component_matches(component, values[i], &captured);
        Groups actual;
        // Names and captures are paired by position; the second bound keeps the loop inside the
        // list if fewer captures come back.
        for (std::size_t g = 0; g < component.group_names.size() && g < captured.size(); ++g) {
            actual[component.group_names[g]] = captured[g];
        }
        if (values[i] != expected_input || actual != expected) {
            differences += std::string(" ") + kComponents[i] + " input \"" + values[i] +
                           "\" groups " + describe(actual) + ", expected \"" + expected_input +
                           "\" groups " + describe(expected) + ";";
        }
    }
    return differences;
}

// Sorts out what cannot be run, then compiles the pattern, compares its components and finally
// matches the inputs. The order decides whether a case counts as skipped, passed or failed.
void run_case(const json& c, Tally& tally) {
    const json& pattern_args = c.at("pattern");
    // An empty argument list or a dictionary in first place is not a constructor string; it is
    // counted, not tested.
    if (!pattern_args.is_array() || pattern_args.empty() || !pattern_args[0].is_string()) {
        ++tally.not_constructor_strings;
        return;
    }
    const std::string name = pattern_args.dump();
    // A string in second place is a base URL; anything else there, or a third argument, is the
    // options object.
    if (pattern_args.size() > 2 || (pattern_args.size() == 2 && !pattern_args[1].is_string())) {
        tally.skipped.push_back(name + ": pattern options (ignoreCase) are not supported");
        return;
    }
    std::optional<std::string> base;
    if (pattern_args.size() == 2) {
        base = pattern_args[1].get<std::string>();
    }
    // The inner function is called instead of compile() because its error carries the unsupported
    // flag that separates a skip from a failure. The view refers to base, which outlives the call.
    const auto pattern = up::detail::create_from_constructor_string(
        pattern_args[0].get<std::string>(),
        base ? std::optional<std::string_view>(*base) : std::nullopt);
    const bool expects_error = c.value("expected_obj", json()) == "error";
    // Tested before expects_error, so unsupported syntax never counts as a pass just because the
    // case happens to expect an error.
    if (!pattern && pattern.error().unsupported) {
        tally.skipped.push_back(name + ": " + pattern.error().message);
        return;
    }
    if (expects_error || !pattern) {
        // At least one of the two is true here, so they are equal only when an error was expected
        // and compilation failed.
        if (expects_error == !pattern) {
            ++tally.passed;
        } else {
            tally.failed.push_back(name + (pattern ? ": compiled, expected an error"
                                                   : ": " + pattern.error().message));
        }
        return;
    }
    std::string differences = check_components(c, *pattern, base.has_value());
    std::vector<std::string> inputs;
    bool dictionary_input = false;
    // A case without inputs still has its components checked.
    for (const auto& input : c.value("inputs", json::array())) {
        if (input.is_string()) {
            inputs.push_back(input.get<std::string>());
        } else {
            dictionary_input = true;
        }
    }
    // A dictionary input is a skip only while the components are right; a wrong component falls
    // through and is reported as a failure.
    if (differences.empty() && dictionary_input) {
        tally.skipped.push_back(name + ": input given as a component dictionary " +
                                c.at("inputs").dump() + " (components checked and right)");
        return;
    }
    if (!inputs.empty() && !dictionary_input) {
        differences += check_match(c, *pattern, inputs);
    }
    if (differences.empty()) {
        ++tally.passed;
    } else {
        tally.failed.push_back(name + " with inputs " + c.value("inputs", json()).dump() + ":" +
                               differences);
    }
}

TEST(UrlPatternConformance, ConstructorStringCasesOfTheWebPlatformTests) {
    const json cases = load_cases();
    // Skips the test when the data file cannot be opened, since it would otherwise fail on the
    // last check.
    if (cases.is_null()) {
        GTEST_SKIP() << "no urlpatterntestdata.json under " << TOLVO_WPT_DIR;
    }
    Tally tally;
    for (const json& c : cases) {
        // Entries that are not objects hold no case.
        if (c.is_object()) {
            run_case(c, tally);
        }
    }
    std::cout << "URL Pattern conformance (constructor strings): " << tally.passed << " passed, "
              << tally.skipped.size() << " skipped, " << tally.failed.size() << " failed; "
              << tally.not_constructor_strings
              << " cases with component-dictionary patterns not run\n";
    for (const std::string& s : tally.skipped) {
        std::cout << "  skipped " << s << "\n";
    }
    for (const std::string& f : tally.failed) {
        // Does not stop the test, so every failed case is reported in one run.
        ADD_FAILURE() << f;
    }
    // Catches data from which nothing was really tested, such as an empty list or one where all
    // cases were skipped.
    EXPECT_GT(tally.passed, 0);
}

}  // namespace
