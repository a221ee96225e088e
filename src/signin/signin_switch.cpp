/*
 * Only valid text reaches the trim, since a null or invalid value answers first: " 0 " gives off,
 * "00" gives on.
 */
#include "signin/signin_switch.h"

#include <cstdlib>
#include <string_view>

#include "signin/text.h"

namespace app {

bool shared_signin_enabled_by(const char* value) {
    if (value == nullptr || !signin::is_valid_utf8(value)) {
        return true;
    }
    return signin::trim_white_space(value) != "0";
}

bool shared_signin_enabled() {
    return shared_signin_enabled_by(std::getenv("TOLVO_SHARED_SIGNIN"));
}

}  // namespace app
