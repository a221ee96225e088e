// The compiled-in application configuration and package description.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/semver.h"

namespace config {

// A window declared by the configuration. The program declares none: every window is built
// in code.
struct WindowConfig {
    std::string label;
    std::string url;
};

// Packaging values; nothing reads them at run time on Linux.
struct BundleConfig {
    std::vector<std::string> icons;  // paths under the build's "desktop-icons" folder
    std::string rpm_release;
    std::string macos_minimum_system_version;
    std::string ios_minimum_system_version;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string frontend_dist;  // the folder the local content was taken from at build time
    std::optional<std::string> dev_url;
    std::vector<WindowConfig> windows;
    std::optional<std::string> content_security_policy;
    bool freeze_prototype = false;
    bool with_global_api = false;
    bool file_access_scheme = false;
    std::map<std::string, std::string> plugins;
    BundleConfig bundle;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

AppConfig app_config();

// Fails only when the compiled-in version text is not a semantic version.
std::expected<PackageInfo, std::string> package_info();

}  // namespace config
