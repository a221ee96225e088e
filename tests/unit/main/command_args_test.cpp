#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/command_args.h"

namespace {

using nlohmann::json;

app::CommandArgs args_of(std::string_view command, const json& payload) {
    return {command, &payload};
}

TEST(CommandArgs, RequiredString) {
    const json empty = json::object();
    const auto missing = app::read_string(args_of("tts_speak", empty), "text");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `text` for command `tts_speak`: command tts_speak missing required "
              "key text");

    const json good = {{"text", "salam"}, {"slot", 5}};
    EXPECT_EQ(app::read_string(args_of("tts_speak", good), "text").value(), "salam");

    struct WrongKind {
        json value;
        std::string inner;
    };
    const std::vector<WrongKind> cases = {
        {nullptr, "invalid type: null, expected a string"},
        {5, "invalid type: integer `5`, expected a string"},
        {-5, "invalid type: integer `-5`, expected a string"},
        {1.5, "invalid type: floating point `1.5`, expected a string"},
        {true, "invalid type: boolean `true`, expected a string"},
        {json::array({1}), "invalid type: sequence, expected a string"},
        {json::object(), "invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        const json payload = {{"url", c.value}};
        const auto read = app::read_string(args_of("tolvo_open_window", payload), "url");
        ASSERT_FALSE(read) << c.value;
        EXPECT_EQ(read.error(), "invalid args `url` for command `tolvo_open_window`: " + c.inner);
    }
}

TEST(CommandArgs, PayloadThatIsNoObjectHasNoMembers) {
    for (const json& payload : {json(nullptr), json::array({"text"}), json("text")}) {
        EXPECT_FALSE(app::read_string(args_of("tts_speak", payload), "text"));
        const auto lang = app::read_optional_string(args_of("tts_speak", payload), "lang");
        ASSERT_TRUE(lang);
        EXPECT_FALSE(lang->has_value());
    }
}

TEST(CommandArgs, BytesPayloadFailsTheFirstArgument) {
    const app::CommandArgs bytes{"tolvo_update_chunk", nullptr};
    const std::string expected =
        "invalid args `data` for command `tolvo_update_chunk`: command tolvo_update_chunk "
        "expected a value for key data but the IPC call used a bytes payload";
    EXPECT_EQ(app::read_string(bytes, "data").error(), expected);
    const app::CommandArgs optional{"tolvo_vesket_install", nullptr};
    EXPECT_EQ(app::read_optional_string(optional, "kind").error(),
              "invalid args `kind` for command `tolvo_vesket_install`: command "
              "tolvo_vesket_install expected a value for key kind but the IPC call used a bytes "
              "payload");
}

TEST(CommandArgs, Rate) {
    const auto rate_of = [](const json& payload) {
        return app::read_optional_f32(args_of("tts_speak", payload), "rate");
    };
    EXPECT_FALSE(rate_of(json::object()).value().has_value());
    EXPECT_FALSE(rate_of({{"rate", nullptr}}).value().has_value());
    EXPECT_FLOAT_EQ(*rate_of({{"rate", 2}}).value(), 2.0f);
    EXPECT_FLOAT_EQ(*rate_of({{"rate", -5}}).value(), -5.0f);
    EXPECT_FLOAT_EQ(*rate_of({{"rate", 1.125}}).value(), 1.125f);
    const auto text = rate_of({{"rate", "fast"}});
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(),
              "invalid args `rate` for command `tts_speak`: invalid type: string \"fast\", "
              "expected f32");
}

TEST(CommandArgs, Sizes) {
    const json payload = {{"width", 100}, {"height", 10000.5}, {"label", "wide"}};
    const app::CommandArgs args = args_of("tolvo_window_ctl", payload);
    EXPECT_DOUBLE_EQ(*app::read_optional_f64(args, "width").value(), 100.0);
    EXPECT_DOUBLE_EQ(*app::read_optional_f64(args, "height").value(), 10000.5);
    const auto wrong = app::read_optional_f64(args, "label");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(),
              "invalid args `label` for command `tolvo_window_ctl`: invalid type: string "
              "\"wide\", expected f64");
}

TEST(CommandArgs, Total) {
    const auto total_of = [](const json& payload) {
        return app::read_optional_u64(args_of("tolvo_update_begin", payload), "total");
    };
    EXPECT_FALSE(total_of({{"filename", "a.deb"}}).value().has_value());
    EXPECT_FALSE(total_of({{"total", nullptr}}).value().has_value());
    EXPECT_EQ(*total_of({{"total", 0}}).value(), 0u);
    EXPECT_EQ(*total_of(json::parse(R"({"total": 18446744073709551615})")).value(),
              18446744073709551615u);

    const std::string prefix = "invalid args `total` for command `tolvo_update_begin`: ";
    const std::vector<std::pair<json, std::string>> cases = {
        {json::parse(R"({"total": -1})"), "invalid value: integer `-1`, expected u64"},
        {json::parse(R"({"total": 1.5})"), "invalid type: floating point `1.5`, expected u64"},
        {json::parse(R"({"total": 2.0})"), "invalid type: floating point `2.0`, expected u64"},
        {json::parse(R"({"total": 18446744073709551616})"),
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {json::parse(R"({"total": "10"})"), "invalid type: string \"10\", expected u64"},
        {json::parse(R"({"total": -0.25})"), "invalid type: floating point `-0.25`, expected u64"},
        {json::parse(R"({"total": 1e-7})"),
         "invalid type: floating point `0.0000001`, expected u64"},
        {json::parse(R"({"total": 1.25e3})"),
         "invalid type: floating point `1250.0`, expected u64"},
    };
    for (const auto& [payload, inner] : cases) {
        const auto total = total_of(payload);
        ASSERT_FALSE(total) << payload;
        EXPECT_EQ(total.error(), prefix + inner);
    }
}

}  // namespace
