/*
 * Turns a path sent by the page into a running process: the quotes come off, the name is tested,
 * the file must exist, and only then is it started. The first step that fails ends the launch with
 * its own error text.
 */
#include "vesket/app_launch.h"

#include <sys/stat.h>

#include <string>

#include "main/common/child_process.h"
#include "main/common/os_error.h"
#include "main/common/text.h"
#include "tolvo_settings.h"

namespace app {

std::string_view strip_double_quotes(std::string_view path) {
    const std::size_t first = path.find_first_not_of('"');
    if (first == std::string_view::npos) {
        return {};
    }
    // A character other than a quote is known to exist here, so the second search finds one too.
    // For "/a b" sent with its quotes, first is 1, the last is 4 and the length 4.
    return path.substr(first, path.find_last_not_of('"') - first + 1);
}

bool names_tolvo_program(std::string_view path) {
    const std::string lower = unicode_lower(path);
    return lower.contains("tolvo") || lower.contains(tolvo::settings::platform_name_fa);
}

CommandOutcome launch_app(std::string_view path) {
    const std::string program(strip_double_quotes(path));
    if (!names_tolvo_program(program)) {
        return fail("not a Tolvo program");
    }
    // A NUL byte names no file.
    struct stat info {};
    // The NUL test must come before stat, which reads only up to the NUL and would test a shorter
    // path.
    if (program.contains('\0') || ::stat(program.c_str(), &info) != 0) {
        return fail("not installed");
    }
    const ProcessSpec spec{.program = program, .args = {}, .search_path = false, .quiet = false};
    if (auto started = start_unwaited(spec); !started) {
        return fail(os_error_text(started.error()));
    }
    return ok_null();
}

}  // namespace app
