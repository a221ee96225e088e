// Runs every case of the web-platform-tests URL data (urltestdata.json, toascii.json) through
// the parser, the way the browsers' URL constructor is tested.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

using nlohmann::json;
namespace url = shell::url;

// Cases whose expected result this parser deliberately does not give, with the reason.
struct Exclusion {
    const char* input;
    const char* reason;
};

// The domain mapping comes from ICU 72 (Unicode 15.0), the library and version the web view
// itself uses; these cases expect the mapping of Unicode 15.1 and 16.0. Following the web view
// keeps every origin check in step with what the view really loads.
constexpr const char* kNewerUnicode = "needs IDNA data of Unicode 15.1/16.0; ICU 72 has 15.0";

const std::vector<Exclusion> kToAsciiExclusions = {
    {"look\u180Eout.net", kNewerUnicode},
    {"look\u206Bout.net", kNewerUnicode},
    {"\u04C0.com", kNewerUnicode},
    {"\U0002F868.com", kNewerUnicode},  // a CJK compatibility ideograph
    {"\u2183.com", kNewerUnicode},
    {"\u1E9E.com", kNewerUnicode},
    {"\u1E9E.foo.com", kNewerUnicode},
};

const std::vector<Exclusion> kUrlExclusions = {};

json load(const std::string& name) {
    std::ifstream file(std::string(TOLVO_WPT_DIR) + "/" + name);
    if (!file) {
        ADD_FAILURE() << "cannot read " << name << " from " << TOLVO_WPT_DIR;
        return json::array();
    }
    return json::parse(file);
}

const Exclusion* find_exclusion(const std::vector<Exclusion>& list, const std::string& input) {
    for (const Exclusion& e : list) {
        if (input == e.input) {
            return &e;
        }
    }
    return nullptr;
}

// Compares one urltestdata case; returns the differences, empty when it passes.
std::string check_url_case(const json& c) {
    const std::string input = c.at("input").get<std::string>();
    std::optional<url::Url> result;
    if (c.contains("base") && c.at("base").is_string()) {
        result = url::parse(input, c.at("base").get<std::string>());
    } else {
        result = url::parse(input);
    }
    if (c.value("failure", false)) {
        return result ? "parsed as " + url::href(*result) + ", expected failure" : "";
    }
    if (!result) {
        return "failed, expected " + c.value("href", std::string{});
    }
    const std::pair<const char*, std::string (*)(const url::Url&)> attributes[] = {
        {"href", url::href},         {"protocol", url::protocol}, {"username", url::username},
        {"password", url::password}, {"host", url::host},         {"hostname", url::hostname},
        {"port", url::port},         {"pathname", url::pathname}, {"search", url::search},
        {"hash", url::hash},         {"origin", url::origin},
    };
    std::string differences;
    for (const auto& [name, getter] : attributes) {
        if (!c.contains(name)) {
            continue;
        }
        const std::string expected = c.at(name).get<std::string>();
        const std::string actual = getter(*result);
        if (actual != expected) {
            differences += std::string(name) + " '" + actual + "' != '" + expected + "'; ";
        }
    }
    return differences;
}

// The toascii cases go through a whole URL, as the web-platform-tests do.
std::string check_toascii_case(const json& c) {
    const std::string input = c.at("input").get<std::string>();
    const auto result = url::parse("https://" + input + "/x");
    if (c.at("output").is_null()) {
        return result ? "parsed as " + url::href(*result) + ", expected failure" : "";
    }
    const std::string output = c.at("output").get<std::string>();
    if (!result) {
        return "failed, expected " + output;
    }
    if (url::host(*result) != output || url::hostname(*result) != output ||
        url::pathname(*result) != "/x" || url::href(*result) != "https://" + output + "/x") {
        return "gave " + url::href(*result) + ", expected host " + output;
    }
    return "";
}

void run_cases(const std::string& file, const std::string& label,
               const std::vector<Exclusion>& exclusions, std::string (*check)(const json&)) {
    const json cases = load(file);
    int total = 0;
    int passed = 0;
    for (const json& c : cases) {
        if (!c.is_object()) {
            continue;  // comments
        }
        ++total;
        const std::string input = c.at("input").get<std::string>();
        const std::string differences = check(c);
        const Exclusion* excluded = find_exclusion(exclusions, input);
        if (differences.empty()) {
            ++passed;
            EXPECT_EQ(excluded, nullptr) << "excluded case now passes, drop it: " << input;
        } else if (excluded != nullptr) {
            std::cout << "  excluded (" << excluded->reason << "): " << input << "\n";
        } else {
            ADD_FAILURE() << "input '" << input << "' base "
                          << (c.contains("base") ? c.at("base").dump() : "none") << ": "
                          << differences;
        }
    }
    std::cout << label << ": " << passed << " of " << total << " cases pass\n";
    EXPECT_GT(total, 0);
}

TEST(UrlConformance, UrlTestData) {
    run_cases("urltestdata.json", "URL conformance", kUrlExclusions, check_url_case);
}

TEST(UrlConformance, ToAscii) {
    run_cases("toascii.json", "URL toascii conformance", kToAsciiExclusions, check_toascii_case);
}

}  // namespace
