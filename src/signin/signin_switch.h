// Whether the shared sign-in is on for this app's windows: TOLVO_SHARED_SIGNIN turns it off
// with "0" (white space around it allowed). Read afresh on every call, never cached.
#pragma once

namespace app {

// Off only for a value that is valid text and, trimmed of white space, exactly "0"; unset or
// any other value is on.
bool shared_signin_enabled_by(const char* value);

// shared_signin_enabled_by the current value of TOLVO_SHARED_SIGNIN.
bool shared_signin_enabled();

}  // namespace app
