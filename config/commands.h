// The command names the permission table knows: the program's own commands and the window
// shell's default commands, grouped as the shell groups them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace config {

// The program's own commands, in the order their permissions are listed.
std::span<const std::string_view> own_command_names();

// One command group of the window shell and the commands its default permission set admits.
struct ShellCommandGroup {
    std::string_view group;  // "app", "event", ...
    std::span<const std::string_view> commands;
};

// The nine groups in the order the shell's manifests list them.
std::span<const ShellCommandGroup> shell_command_groups();

// The window shell's own version query in its "app" group (answered by the shell layer).
inline constexpr std::string_view shell_version_command = "shell_version";

// "plugin:<group>|<command>": how a page names a command of a window-shell group.
std::string shell_command_key(std::string_view group, std::string_view command);

// "allow-"/"deny-" followed by the command name with every '_' written as '-'.
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

}  // namespace config
