/*
 * Fills the configuration and package records from literals, with no file or environment access.
 * The two functions share no state and can be called in any order; fields that are not assigned
 * keep the defaults from the header.
 */
#include "config/app_config.h"

namespace config {

AppConfig app_config() {
    AppConfig config;
    config.product_name = "Tolvo-ormelith";
    config.version = "1.0.0";
    config.identifier = "io.tolvo.desktop.ormelith";
    config.frontend_dist = "../dist-stub";
    config.with_global_api = true;
    config.bundle.icons = {"desktop-icons/32x32.png", "desktop-icons/128x128.png",
                           "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                           "desktop-icons/icon.ico"};
    config.bundle.rpm_release = "1";
    config.bundle.macos_minimum_system_version = "10.13";
    config.bundle.ios_minimum_system_version = "14.0";
    return config;
}

std::expected<PackageInfo, std::string> package_info() {
    PackageInfo package;
    package.name = "Tolvo-ormelith";
    // The version is written here and in app_config() as separate literals, so a version change
    // has to touch both. This copy goes through the parser, which is why only this function can
    // fail.
    auto version = parse_semver("1.0.0");
    if (!version) {
        return std::unexpected("package version: " + version.error());
    }
    package.version = std::move(*version);
    package.authors = "Tolvo";
    package.description = "Tolvo desktop standalone \u2014 ormelith";
    package.package_name = "tolvo_ormelith";
    return package;
}

}  // namespace config
