#include "acl/admission.h"

#include <algorithm>
#include <optional>

#include "url/url.h"
#include "url_pattern/url_pattern.h"

namespace shell::acl {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

enum class OriginKind { local, remote };

struct Origin {
    OriginKind kind = OriginKind::local;
    url::Url address;
};

bool is_custom_scheme(std::string_view scheme, std::span<const std::string> schemes) {
    return std::ranges::find(schemes, scheme) != schemes.end();
}

// The local base is the same text call after call: parsed once per thread, and again only
// when the text changes.
struct LocalBase {
    std::string text;
    std::optional<url::Url> address;
    std::string href;
};

const LocalBase& local_base_of(std::string_view text) {
    thread_local std::optional<LocalBase> base;
    if (!base || base->text != text) {
        auto address = url::parse(text);
        std::string href = address ? url::href(*address) : std::string();
        base = LocalBase{std::string(text), std::move(address), std::move(href)};
    }
    return *base;
}

// A page sends the same Origin with every call: the last one parsed is kept.
std::optional<url::Url> parse_page_address(const std::string& text) {
    thread_local std::string last_text;
    thread_local std::optional<url::Url> last_address;
    if (!last_address || last_text != text) {
        last_address = url::parse(text);
        last_text = last_address ? text : std::string();
    }
    return last_address;
}

Origin classify(url::Url address, const AdmissionContext& context) {
    const LocalBase& local = local_base_of(context.local_base);
    bool is_local = false;
    if (local.address) {
        is_local =
            (address.scheme == local.address->scheme && address.host == local.address->host) ||
            url::href(address).starts_with(local.href);
    }
    is_local = is_local || is_custom_scheme(address.scheme, context.custom_schemes);
    return Origin{is_local ? OriginKind::local : OriginKind::remote, std::move(address)};
}

bool labels_match(const PermissionEntry& entry, const AdmissionRequest& request) {
    auto matches = [](std::string_view label) {
        return [label](const LabelGlob& glob) { return glob_matches(glob, label); };
    };
    return std::ranges::any_of(entry.webview_patterns, matches(request.webview_label)) ||
           std::ranges::any_of(entry.window_patterns, matches(request.window_label));
}

bool context_matches(const PermissionEntry& entry, const Origin& origin) {
    if (entry.context == ContextKind::local) {
        return origin.kind == OriginKind::local;
    }
    return origin.kind == OriginKind::remote && entry.remote_pattern &&
           url_pattern::matches(*entry.remote_pattern, origin.address);
}

Admitted route(std::string_view command) {
    if (!command.starts_with(plugin_prefix)) {
        return Admitted{};
    }
    std::string_view rest = command.substr(plugin_prefix.size());
    const auto bar = rest.find('|');
    Admitted admitted;
    admitted.is_plugin = true;
    admitted.group = std::string(rest.substr(0, bar));
    if (bar != std::string_view::npos) {
        admitted.group_command = std::string(rest.substr(bar + 1));
    }
    return admitted;
}

std::string not_allowed(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

bool keys_equal(std::string_view a, std::string_view b) {
    // Every byte of the longer text is looked at whatever the outcome, so the time taken does
    // not tell how much of a guess was right.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

std::string dropped_log_line(std::string_view command, std::string_view reason) {
    // The command name is the page's text, so only printable ASCII of it goes out, cut short.
    std::string name;
    for (char c : command.substr(0, 64)) {
        name += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return "shell: dropped a call of " + name + ": " + std::string(reason);
}

std::string wrong_key_log_line(std::string_view command) {
    // Neither key is written: the expected one is a secret of this run, and the received one
    // may be a near miss of it.
    return dropped_log_line(command, "wrong invoke key");
}

Admission admit(const AdmissionRequest& request, const AdmissionContext& context) {
    // 1. The page address.
    std::optional<url::Url> address;
    if (request.source == RequestSource::custom_scheme) {
        if (!request.page_address) {
            return Refused{"missing Origin header"};
        }
        address = parse_page_address(*request.page_address);
        if (!address) {
            return Refused{"Origin header is not a valid URL"};
        }
    } else {
        if (request.page_address) {
            address = url::parse(*request.page_address);
        }
        if (!address) {
            return Refused{"invalid IPC request URL"};
        }
    }

    // 2. The origin kind.
    const Origin origin = classify(std::move(*address), context);

    // 3. The invoke key.
    if (!keys_equal(request.invoke_key, context.invoke_key)) {
        return Dropped{wrong_key_log_line(request.command)};
    }

    const PermissionTable& table = *context.table;
    // 4. Deny first.
    if (table.denied.contains(request.command)) {
        return Refused{not_allowed(request.command)};
    }

    // 5. Allow entries.
    bool retained = false;
    if (auto it = table.allowed.find(request.command); it != table.allowed.end()) {
        retained = std::ranges::any_of(*it->second, [&](const PermissionEntry& entry) {
            return context_matches(entry, origin) && labels_match(entry, request);
        });
    }

    // 6. Refusal. The shell has no channel-fetch command, so none is exempt.
    const bool is_plugin = request.command.starts_with(plugin_prefix);
    if (!retained && (is_plugin || table.has_app_manifest || origin.kind == OriginKind::remote)) {
        return Refused{not_allowed(request.command)};
    }

    // 7. Admitted, with its route.
    return route(request.command);
}

}  // namespace shell::acl
