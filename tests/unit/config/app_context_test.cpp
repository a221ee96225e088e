#include "config/app_context.h"
#include "config/shell_config.h"

#include <pthread.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const config::AppContext& context() {
    static const config::AppContext built = [] {
        auto result = config::build_app_context(config::compiled_local_assets());
        if (!result) {
            ADD_FAILURE() << result.error();
            return config::AppContext{};
        }
        return std::move(*result);
    }();
    return built;
}

TEST(AppContext, CarriesTheCompiledInConfiguration) {
    const auto& c = context().config;
    EXPECT_EQ(c.product_name, "Tolvo-ormelith");
    EXPECT_EQ(c.version, "1.0.0");
    EXPECT_EQ(c.identifier, "io.tolvo.desktop.ormelith");
    EXPECT_EQ(c.frontend_dist, "../dist-stub");
    EXPECT_FALSE(c.dev_url);
    EXPECT_TRUE(c.windows.empty());
    EXPECT_FALSE(c.content_security_policy);
    EXPECT_FALSE(c.freeze_prototype);
    EXPECT_TRUE(c.with_global_api);
    EXPECT_FALSE(c.file_access_scheme);
    EXPECT_TRUE(c.plugins.empty());
    EXPECT_EQ(c.bundle.icons,
              (std::vector<std::string>{"desktop-icons/32x32.png", "desktop-icons/128x128.png",
                                        "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                                        "desktop-icons/icon.ico"}));
    EXPECT_EQ(c.bundle.rpm_release, "1");
    EXPECT_EQ(c.bundle.macos_minimum_system_version, "10.13");
    EXPECT_EQ(c.bundle.ios_minimum_system_version, "14.0");
}

TEST(AppContext, DescribesThePackage) {
    const auto& p = context().package;
    EXPECT_EQ(p.name, "Tolvo-ormelith");
    EXPECT_EQ(p.version, (config::SemVer{1, 0, 0, {}, {}}));
    EXPECT_EQ(p.version, *config::parse_semver("1.0.0"));
    EXPECT_EQ(config::to_string(p.version), "1.0.0");
    EXPECT_EQ(p.authors, "Tolvo");
    EXPECT_EQ(p.description, "Tolvo desktop standalone \xE2\x80\x94 ormelith");
    EXPECT_EQ(p.package_name, "tolvo_ormelith");
}

TEST(AppContext, HasTheWindowIconAsThirtyTwoSquareRgba) {
    ASSERT_TRUE(context().window_icon);
    const auto& icon = *context().window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // The mark is a rounded square: its corner pixel is transparent, its centre opaque.
    EXPECT_EQ(icon.rgba[3], 0);
    EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(AppContext, ServesThePlaceholderPageDecompressed) {
    const auto& assets = context().assets;
    ASSERT_EQ(assets.files.size(), 1u);
    const auto* compressed = config::find_compressed_asset(assets, "/index.html");
    ASSERT_NE(compressed, nullptr);
    std::string plain = read_file(TOLVO_PLACEHOLDER_PAGE);
    ASSERT_FALSE(plain.empty());
    EXPECT_LT(compressed->size(), plain.size());
    EXPECT_EQ(config::load_local_asset(assets, "/index.html"), plain);
    for (const char* other : {"index.html", "/index.html/", "/INDEX.HTML", "/", ""}) {
        EXPECT_FALSE(config::load_local_asset(assets, other)) << other;
    }
    EXPECT_TRUE(assets.global_script_hashes.empty());
    EXPECT_TRUE(assets.page_script_hashes.empty());
}

TEST(AppContext, BrotliDecodingRefusesDamagedData) {
    auto compressed = *config::find_compressed_asset(context().assets, "/index.html");
    auto truncated = compressed;
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(config::brotli_decompress(truncated));
    auto extended = compressed;
    extended.push_back(0);
    EXPECT_FALSE(config::brotli_decompress(extended));
}

TEST(AppContext, CarriesThePageApiScriptTheManifestsAndTheTable) {
    ASSERT_TRUE(context().global_api_script);
    ASSERT_EQ(context().global_api_script->size(), 1u);
    // The shell's page API, still with the keys that the shell fills in for each run.
    const std::string& script = context().global_api_script->front();
    EXPECT_NE(script.find("\"__TL_SHELL__\""), std::string::npos);
    EXPECT_NE(script.find("@@TOLVO_INVOKE_KEY@@"), std::string::npos);
    EXPECT_NE(script.find("@@TOLVO_TOP_FRAME_KEY@@"), std::string::npos);
    EXPECT_EQ(context().manifests.size(), 11u);
    EXPECT_EQ(context().permissions.allowed.size(), 118u);
    EXPECT_TRUE(context().permissions.has_app_manifest);
}

TEST(ShellConfig, TakesOverTheContext) {
    auto built = config::build_app_context(config::compiled_local_assets());
    ASSERT_TRUE(built) << built.error();
    auto shell_config = config::to_shell_config(std::move(*built));
    EXPECT_EQ(shell_config.name, "Tolvo-ormelith");
    EXPECT_EQ(shell_config.version, "1.0.0");
    EXPECT_EQ(shell_config.identifier, "io.tolvo.desktop.ormelith");
    EXPECT_EQ(shell_config.permissions.allowed.size(), 118u);
    EXPECT_TRUE(shell_config.permissions.has_app_manifest);
    ASSERT_TRUE(shell_config.window_icon);
    EXPECT_EQ(shell_config.window_icon->rgba.size(), 4096u);
    EXPECT_EQ(shell_config.global_api_scripts.size(), 1u);
    ASSERT_TRUE(shell_config.local_asset);
    EXPECT_EQ(shell_config.local_asset("/index.html"), read_file(TOLVO_PLACEHOLDER_PAGE));
    EXPECT_EQ(shell_config.local_asset("/missing.html"), std::nullopt);
}

TEST(AppContextThread, BuildsOnItsOwnThreadWithAnEightMebibyteStack) {
    std::thread::id built_on;
    std::size_t stack = 0;
    auto built = config::run_build_app_context_thread([&] {
        built_on = std::this_thread::get_id();
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        return config::build_app_context(config::compiled_local_assets());
    });
    EXPECT_NE(built_on, std::thread::id());
    EXPECT_NE(built_on, std::this_thread::get_id());
    EXPECT_EQ(stack, config::kContextThreadStack);
    EXPECT_EQ(built.permissions.allowed.size(), 118u);
}

TEST(AppContextThreadDeathTest, AFailedBuildEndsWithStatus101) {
    auto grant = config::app_capability();
    grant.remote_patterns.back() = "https://(unclosed";
    EXPECT_EXIT(config::run_build_app_context_thread([&] {
                    return config::build_app_context(config::compiled_local_assets(), grant);
                }),
                testing::ExitedWithCode(101),
                "^the generated application context failed during creation: [^\n]*\n$");
}

}  // namespace
