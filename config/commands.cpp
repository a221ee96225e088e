/*
 * Holds the command names as constant tables and derives from them the strings used to name a
 * command in permissions and in page calls. The tables are handed out as spans over static
 * storage, so callers may keep them for the whole run without copying. A name is stored once, with
 * underscores; the page key keeps that spelling, while the allow and deny identifiers turn it into
 * hyphens. Adding a command means editing its table and the table's size together.
 */
#include "config/commands.h"

#include <array>

namespace config {
namespace {

// The size is spelled out on purpose to be kept in step: one name too many does not compile, but
// one too few leaves an empty name at the end, which would then be turned into a permission called
// just "allow-".
constexpr std::array<std::string_view, 26> own_commands = {
    // Browser options: admitted, but no handler serves them.
    "pemi_devtools", "pemi_private_window", "pemi_set_options",
    // Start-up signals and windows.
    "tolvo_app_ready", "tolvo_gate_open", "tolvo_gate_show", "tolvo_open_app_window",
    "tolvo_open_window", "tolvo_window_ctl",
    // App-store bridge.
    "tolvo_vesket_begin", "tolvo_vesket_cancel", "tolvo_vesket_chunk", "tolvo_vesket_install",
    "tolvo_vesket_installed", "tolvo_vesket_launch",
    // Shared sign-in.
    "tolvo_signin_forget", "tolvo_signin_forget_here", "tolvo_signin_mint", "tolvo_signin_share",
    "tolvo_signin_state",
    // Self-update.
    "tolvo_update_begin", "tolvo_update_chunk", "tolvo_update_install",
    // Speech.
    "tts_available", "tts_speak", "tts_stop"};

// The last entry uses the constant from the header instead of a literal, so the admitted name
// cannot drift from the one other code refers to.
constexpr std::array<std::string_view, 8> app_commands = {
    "bundle_type",       "identifier",         "name",
    "register_listener", "remove_listener",    "supports_multiple_windows",
    "version",           shell_version_command};

// Names are stored without their group; "emit_to" here becomes "plugin:event|emit_to" in a page
// call and "allow-emit-to" as a permission.
constexpr std::array<std::string_view, 4> event_commands = {"emit", "emit_to", "listen",
                                                            "unlisten"};

// Names need to be unique only within a group. "new" also stands in the menu and tray tables, and
// the group part of the key keeps "plugin:image|new" apart from "plugin:menu|new".
constexpr std::array<std::string_view, 5> image_commands = {"from_bytes", "from_path", "new",
                                                            "rgba", "size"};

// "is_enabled" also occurs in the window table, and "set_icon" in the tray table. Each group gets
// its own manifest, so the equal identifiers do not clash.
constexpr std::array<std::string_view, 22> menu_commands = {"append",
                                                            "create_default",
                                                            "get",
                                                            "insert",
                                                            "is_checked",
                                                            "is_enabled",
                                                            "items",
                                                            "new",
                                                            "popup",
                                                            "prepend",
                                                            "remove",
                                                            "remove_at",
                                                            "set_accelerator",
                                                            "set_as_app_menu",
                                                            "set_as_help_menu_for_nsapp",
                                                            "set_as_window_menu",
                                                            "set_as_windows_menu_for_nsapp",
                                                            "set_checked",
                                                            "set_enabled",
                                                            "set_icon",
                                                            "set_text",
                                                            "text"};

constexpr std::array<std::string_view, 8> path_commands = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};

// A single command still gets an array, so that the group can hold a span like the others.
constexpr std::array<std::string_view, 1> resources_commands = {"close"};

constexpr std::array<std::string_view, 12> tray_commands = {"get_by_id",
                                                            "new",
                                                            "remove_by_id",
                                                            "set_icon",
                                                            "set_icon_as_template",
                                                            "set_icon_with_as_template",
                                                            "set_menu",
                                                            "set_show_menu_on_left_click",
                                                            "set_temp_dir_path",
                                                            "set_title",
                                                            "set_tooltip",
                                                            "set_visible"};

// The toggle for the developer tools is listed with the queries, so the default set of this group
// admits it too.
constexpr std::array<std::string_view, 4> webview_commands = {
    "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"};

// Read-only queries and the maximise toggle only: nothing that moves, resizes, closes or
// creates a window.
constexpr std::array<std::string_view, 28> window_commands = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};

// The order here decides the order in which the combined default set lists the groups. The spans
// point at the arrays above, which have static storage. The double braces are needed because
// std::array wraps a plain array, and the first inner brace would otherwise be read as opening
// that array.
constexpr std::array<ShellCommandGroup, 9> groups = {{
    {"app", app_commands},
    {"event", event_commands},
    {"image", image_commands},
    {"menu", menu_commands},
    {"path", path_commands},
    {"resources", resources_commands},
    {"tray", tray_commands},
    {"webview", webview_commands},
    {"window", window_commands},
}};

// The prefix is copied as it is and only the command is rewritten: "allow-" with "tolvo_app_ready"
// gives "allow-tolvo-app-ready". The mapping cannot be reversed in general, since "a_b" and "a-b"
// give the same identifier; the tables avoid this by using no hyphens.
std::string hyphenated(std::string_view prefix, std::string_view command) {
    std::string identifier(prefix);
    for (char c : command) {
        identifier.push_back(c == '_' ? '-' : c);
    }
    return identifier;
}

}  // namespace

std::span<const std::string_view> own_command_names() {
    return own_commands;
}

// The group records and the name lists inside them are all static, so the returned view and its
// nested spans never dangle.
std::span<const ShellCommandGroup> shell_command_groups() {
    return groups;
}

// Joins the parts without checking that the group or command exists. Underscores stay as they are,
// so "window" with "inner_size" gives "plugin:window|inner_size", unlike the hyphenated permission
// identifiers.
std::string shell_command_key(std::string_view group, std::string_view command) {
    std::string key = "plugin:";
    key.append(group).append("|").append(command);
    return key;
}

// Takes the bare command name, not the "plugin:" key. The group is not part of the result, so it
// identifies a permission only within one manifest.
std::string allow_identifier(std::string_view command) {
    return hyphenated("allow-", command);
}

// Differs from the allow form in the prefix alone, so "tts_stop" gives "deny-tts-stop" and the
// pair can sit in one manifest without colliding.
std::string deny_identifier(std::string_view command) {
    return hyphenated("deny-", command);
}

}  // namespace config
