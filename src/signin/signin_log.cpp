#include "signin/signin_log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace app {

void signin_log(std::string_view message) {
    std::string line = "[tolvo-signin] ";
    line.append(message);
    line.push_back('\n');
    const char* next = line.data();
    std::size_t left = line.size();
    // One write carries the whole line; the loop only finishes what a signal interrupted.
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace app
