#include "signin/signin_cli.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "signin/context.h"
#include "signin/net.h"
#include "signin/vault.h"

namespace app {
namespace {

bool has_argument(std::span<const std::string> args, std::string_view wanted) {
    return std::ranges::any_of(args, [wanted](const std::string& arg) { return arg == wanted; });
}

void print_line(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}

// Every failure of the secret store reads as signed out.
int answer_state() {
    const auto loaded = signin::vault_load(signin::signin_context());
    const bool signed_in = loaded && loaded->has_value();
    print_line(stdout,
               std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n");
    return 0;
}

int answer_signout() {
    const auto removed = signin::sign_out_everywhere(signin::signin_context());
    if (!removed) {
        print_line(stderr, "shared sign-in: sign-out failed (" + removed.error().word() + ")\n");
        return 2;
    }
    print_line(stdout, std::string("shared sign-in: signed out (") +
                           (*removed ? "record removed" : "no record") + ")\n");
    return 0;
}

}  // namespace

SigninSwitch signin_switch_in(std::span<const std::string> args) {
    const bool signout = has_argument(args, "--tolvo-signout");
    const bool state = has_argument(args, "--tolvo-signin-state");
    if (state) {
        return SigninSwitch::state;
    }
    return signout ? SigninSwitch::signout : SigninSwitch::none;
}

int answer_signin_switch(SigninSwitch job) {
    switch (job) {
        case SigninSwitch::state:
            return answer_state();
        case SigninSwitch::signout:
            return answer_signout();
        case SigninSwitch::none:
            break;
    }
    return 0;
}

}  // namespace app
