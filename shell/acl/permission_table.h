// The resolved command permission table: for each command key, the entries that may admit it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url_pattern/url_pattern.h"

namespace shell::acl {

// A window or web-view label glob, matched with fnmatch(3) and flags 0: case-sensitive,
// '*', '?' and bracket classes, the whole label.
struct LabelGlob {
    std::string pattern;
};
bool glob_matches(const LabelGlob& glob, std::string_view label);

enum class ContextKind { local, remote };

struct PermissionEntry {
    ContextKind context = ContextKind::local;
    std::optional<url_pattern::UrlPattern> remote_pattern;  // present exactly when remote
    std::vector<LabelGlob> window_patterns;
    std::vector<LabelGlob> webview_patterns;
};

// The entries of one or more keys: every key of a grant shares one compiled list.
using PermissionEntries = std::shared_ptr<const std::vector<PermissionEntry>>;
inline PermissionEntries share_entries(std::vector<PermissionEntry> entries) {
    return std::make_shared<const std::vector<PermissionEntry>>(std::move(entries));
}

struct PermissionTable {
    std::map<std::string, PermissionEntries, std::less<>> allowed;
    std::map<std::string, PermissionEntries, std::less<>> denied;
    bool has_app_manifest = false;
};

}  // namespace shell::acl
