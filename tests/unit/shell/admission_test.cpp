// Admission of page commands by a small permission table: the order of the checks, origin
// kinds, URL patterns, label globs, deny before allow, and routing to shell groups.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acl/admission.h"
#include "acl/remote_pattern.h"
#include "url_pattern/url_pattern.h"

namespace shell::acl {
namespace {

constexpr std::string_view key = "00112233445566778899aabbccddeeff";

// Builds the table the admission tests share. Each command gets one entry for local pages and two
// for remote ones, all limited to the same three label globs. "denied_cmd" stands in both lists
// with the same entries, so its refusal can come only from deny being checked ahead of allow.
PermissionTable make_table() {
    std::vector<LabelGlob> windows = {{"main"}, {"tolvo-battle-*"}, {"private-*"}};
    std::vector<PermissionEntry> entries;
    PermissionEntry local;
    local.window_patterns = windows;
    entries.push_back(local);
    // The wildcard needs something before ".tolvo.example" and accepts more than one level, so
    // "a.b.tolvo.example" matches and the bare "tolvo.example" does not.
    for (const char* pattern : {"https://panel.tolvo.example", "https://*.tolvo.example"}) {
        PermissionEntry remote;
        remote.context = ContextKind::remote;
        remote.remote_pattern = acl::compile_remote_entry_pattern(pattern).value();
        remote.window_patterns = windows;
        entries.push_back(remote);
    }
    PermissionTable table;
    table.has_app_manifest = true;
    for (const char* name :
         {"tts_speak", "denied_cmd", "plugin:event|listen", "plugin:image|new"}) {
        table.allowed.emplace(name, share_entries(entries));
    }
    table.denied.emplace("denied_cmd", share_entries(entries));
    return table;
}

// One call and its verdict. An empty address means a missing Origin header for the custom scheme,
// and a web view without an address for a posted message; the two give different refusal texts.
struct Case {
    const char* what;
    std::string command;
    std::string window;
    RequestSource source;
    std::optional<std::string> address;
    std::string sent_key;
    // Expected: "admitted", "admitted plugin <group> <command>", "dropped", or the refusal.
    std::string expected;
};

// Flattens the verdict into one string, so that a single comparison covers its kind, the plugin
// routing and the exact refusal text. The final std::get throws if the verdict is none of the
// three known kinds.
std::string outcome(const Admission& admission) {
    if (const auto* a = std::get_if<Admitted>(&admission)) {
        return a->is_plugin ? "admitted plugin " + a->group + " " + a->group_command : "admitted";
    }
    if (std::get_if<Dropped>(&admission)) {
        return "dropped";
    }
    return std::get<Refused>(admission).text;
}

constexpr auto scheme = RequestSource::custom_scheme;
constexpr auto message = RequestSource::posted_message;
// A std::string copy, because Case stores strings and a string_view does not convert to one
// implicitly. It and not_allowed must stay above the table: objects at namespace scope in one file
// are initialised in order of definition, and the rows copy both.
const std::string k(key);
const std::string not_allowed = "Command tts_speak not allowed by ACL";

// Rows with two faults pin the order of the checks. A missing Origin with key "x" reports the
// Origin, so the address comes before the key; a wrong key for the unlisted command "nothing" is
// dropped, so the key comes before the table. Only a call with the right key learns that the table
// refused it.
const Case cases[] = {
    {"no Origin header", "tts_speak", "main", scheme, std::nullopt, k, "missing Origin header"},
    {"Origin checked before the key", "tts_speak", "main", scheme, std::nullopt, "x",
     "missing Origin header"},
    {"Origin not a URL", "tts_speak", "main", scheme, "not a url", k,
     "Origin header is not a valid URL"},
    {"Origin \"null\"", "tts_speak", "main", scheme, "null", k, "Origin header is not a valid URL"},
    {"web view without an address", "tts_speak", "main", message, std::nullopt, k,
     "invalid IPC request URL"},
    {"web view address not a URL", "tts_speak", "main", message, "::", k,
     "invalid IPC request URL"},
    {"wrong key", "tts_speak", "main", scheme, "https://panel.tolvo.example", "ff", "dropped"},
    {"empty key", "tts_speak", "main", scheme, "app://localhost", "", "dropped"},
    {"wrong key of an unlisted command", "nothing", "other", scheme, "https://x.test", "ff",
     "dropped"},
    {"local page", "tts_speak", "main", scheme, "app://localhost", k, "admitted"},
    {"local page by address", "tts_speak", "main", message, "app://localhost/index.html", k,
     "admitted"},
    {"shell's own scheme", "tts_speak", "main", scheme, "ipc://localhost", k, "admitted"},
    {"the local scheme on another host", "tts_speak", "main", scheme, "app://evil", k, "admitted"},
    {"a scheme the shell does not serve", "tts_speak", "main", scheme, "tolvo://localhost", k,
     not_allowed},
    {"panel host, any path", "tts_speak", "main", message,
     "https://panel.tolvo.example/app/ormelith?standalone=1#x", k, "admitted"},
    {"panel host over http", "tts_speak", "main", scheme, "http://panel.tolvo.example", k,
     not_allowed},
    {"a sub-domain", "tts_speak", "main", scheme, "https://a.b.tolvo.example", k, "admitted"},
    {"the bare domain", "tts_speak", "main", scheme, "https://tolvo.example", k, not_allowed},
    {"another host", "tts_speak", "main", scheme, "https://tolvo.example.evil.test", k,
     not_allowed},
    {"battle window", "tts_speak", "tolvo-battle-3", scheme, "https://panel.tolvo.example", k,
     "admitted"},
    {"private window, empty rest", "tts_speak", "private-", scheme, "https://panel.tolvo.example",
     k, "admitted"},
    {"default extra window", "tts_speak", "tolvo-game", scheme, "https://panel.tolvo.example", k,
     not_allowed},
    {"label case differs", "tts_speak", "Main", scheme, "https://panel.tolvo.example", k,
     not_allowed},
    {"local page in an unlisted window", "tts_speak", "other", scheme, "app://localhost", k,
     not_allowed},
    {"command case differs", "TTS_speak", "main", scheme, "app://localhost", k,
     "Command TTS_speak not allowed by ACL"},
    {"deny wins over allow", "denied_cmd", "main", scheme, "app://localhost", k,
     "Command denied_cmd not allowed by ACL"},
    {"shell group", "plugin:event|listen", "main", scheme, "https://panel.tolvo.example", k,
     "admitted plugin event listen"},
    {"group the shell lacks", "plugin:image|new", "main", scheme, "app://localhost", k,
     "admitted plugin image new"},
    {"group command not in the table", "plugin:window|close", "main", scheme, "app://localhost", k,
     "Command plugin:window|close not allowed by ACL"},
};

TEST(Admission, TableOfCases) {
    const PermissionTable table = make_table();
    const std::vector<std::string> schemes = {"app", "ipc"};
    const AdmissionContext context{.table = &table, .invoke_key = key, .custom_schemes = schemes};
    for (const Case& c : cases) {
        // The request points at the address inside the static case table, which outlives the call.
        // A null pointer stands for an absent address.
        const AdmissionRequest request{
            .command = c.command,
            .webview_label = c.window,
            .window_label = c.window,
            .source = c.source,
            .page_address = c.address ? &*c.address : nullptr,
            .invoke_key = c.sent_key,
        };
        EXPECT_EQ(outcome(admit(request, context)), c.expected) << c.what;
    }
}

// Without an app manifest, a local page may call the program's own commands with no entry and from
// any label; "x" matches none of the globs. Remote pages and plugin commands still need an entry.
TEST(Admission, WithoutAppManifestALocalPageNeedsNoEntry) {
    PermissionTable table = make_table();
    table.has_app_manifest = false;
    const std::vector<std::string> schemes = {"app"};
    const AdmissionContext context{.table = &table, .invoke_key = key, .custom_schemes = schemes};
    const std::string local = "app://localhost";
    const std::string remote = "https://panel.tolvo.example";
    // Everything but the command and the address stays fixed, and the key is right, so the three
    // results differ only through the table rules.
    auto run = [&](std::string_view command, const std::string& address) {
        AdmissionRequest request;
        request.command = command;
        request.webview_label = "x";
        request.window_label = "x";
        request.page_address = &address;
        request.invoke_key = key;
        return outcome(admit(request, context));
    };
    EXPECT_EQ(run("unlisted", local), "admitted");
    EXPECT_EQ(run("unlisted", remote), "Command unlisted not allowed by ACL");
    EXPECT_EQ(run("plugin:app|name", local), "Command plugin:app|name not allowed by ACL");
}

TEST(Admission, WrongKeyLogLineHoldsNoKey) {
    const PermissionTable table = make_table();
    AdmissionContext context;
    context.table = &table;
    context.invoke_key = key;
    const std::string address = "app://localhost";
    // Same length as the real key and different only in the last character, "0" for "f", so a
    // comparison that stopped early would let it through.
    const std::string near_miss = std::string(key.substr(0, 31)) + "0";
    AdmissionRequest request;
    // The newline and the control byte each become "?" in the log line, so a command name cannot
    // break the line in two.
    request.command = "tts_speak\n\x01";
    request.window_label = "main";
    request.page_address = &address;
    request.invoke_key = near_miss;
    const auto admission = admit(request, context);
    const auto* dropped = std::get_if<Dropped>(&admission);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->log_line, "shell: dropped a call of tts_speak??: wrong invoke key");
    // The sent key shares its first eight characters with the real one, so this one search would
    // find the start of either.
    EXPECT_EQ(dropped->log_line.find(key.substr(0, 8)), std::string::npos);
}

// Length counts as well as content: a 31-character prefix fails on either side, and "a" followed
// by a NUL differs from "a". Two empty keys are equal, so the "empty key" row above is dropped
// only because the context holds a key that is not empty.
TEST(Admission, KeysEqual) {
    EXPECT_TRUE(keys_equal(key, key));
    EXPECT_TRUE(keys_equal("", ""));
    EXPECT_FALSE(keys_equal(key, key.substr(0, 31)));
    EXPECT_FALSE(keys_equal(key.substr(0, 31), key));
    EXPECT_FALSE(keys_equal("a", "b"));
    EXPECT_FALSE(keys_equal(std::string("a\0", 2), "a"));
}

}  // namespace
}  // namespace shell::acl
