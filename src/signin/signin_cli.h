// The command-line sign-in switches: "--tolvo-signin-state" asks whether this machine's user
// is signed in through the shared record, "--tolvo-signout" signs the user out everywhere.
// They open no window and need no display.
#pragma once

#include <span>
#include <string>

namespace app {

enum class SigninSwitch { none, state, signout };

// Which job the arguments ask for: an argument (the program name included, anywhere, repeated
// or not) that is exactly one of the two switches, case-sensitive. The state query wins when
// both are given.
SigninSwitch signin_switch_in(std::span<const std::string> args);

// Does the job (not none), prints its one line and gives the exit status: 0, or 2 when the
// sign-out failed. Works whether or not the shared sign-in is on for windows.
int answer_signin_switch(SigninSwitch job);

}  // namespace app
