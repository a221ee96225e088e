// A small command-line front of the sign-in library for the integration tests: each run does
// one operation, as one of the platform's apps would, and prints its outcome as one JSON line.
//
//   signin_probe acquire <dir> <timeout-ms>    (holds the lock until a line arrives on stdin)
//   signin_probe race <dir> <rounds> <log>     (enter/leave times of each round, monotonic ns)
//   signin_probe load | clear | store <json> | store-record <user-id> <refresh-token>
//   signin_probe refresh <token> | mint <access> | exchange <ticket>
//   signin_probe signout
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "signin/context.h"
#include "signin/lock.h"
#include "signin/net.h"
#include "signin/vault.h"

namespace {

using nlohmann::json;

// The monotonic clock is shared by all processes of the machine and is not moved by changes of the
// wall clock, so times from separate probes can be compared. The cast comes before the
// multiplication to keep it in 64 bits; 2 s and 5 ns give 2000000005.
std::int64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A timeout has its own result word, so a test that expects one can tell it from any other
// failure.
json lock_failure(const signin::LockFailure& failure) {
    if (failure.kind == signin::LockFailure::Kind::TimedOut) {
        return {{"result", "timed-out"}};
    }
    return {{"result", "error"}, {"text", failure.text}};
}

json net_failure(signin::NetError error) {
    return {{"result", "error"}, {"error", signin::net_error_name(error)}};
}

// Returns 0 so that callers can end with "return print(...)"; a failure told in the JSON therefore
// still exits with 0 unless the caller adds another status after a comma. std::endl flushes, which
// acquire() needs: its line must be out before it waits on stdin.
int print(const json& outcome) {
    std::cout << outcome.dump() << std::endl;
    return 0;
}

int acquire(const std::string& dir, long timeout_ms) {
    auto lock = signin::DeviceLock::acquire(dir, std::chrono::milliseconds(timeout_ms));
    if (!lock) {
        return print(lock_failure(lock.error()));
    }
    print({{"result", "acquired"}, {"path", lock->path().string()}});
    std::string line;
    // The lock object lives until this function returns. getline ends on a line or at end of
    // input, so closing stdin ends the wait as well.
    std::getline(std::cin, line);  // the test looks at the lock file meanwhile
    return 0;
}

int race(const std::string& dir, int rounds, const std::string& log_path) {
    std::vector<std::pair<std::int64_t, std::int64_t>> intervals;
    for (int round = 0; round < rounds; ++round) {
        auto lock = signin::DeviceLock::acquire(dir, std::chrono::seconds(20));
        if (!lock) {
            // The comma drops the 0 from print() and returns 1. No log is written in that case, as
            // the file is opened after the last round.
            return print(lock_failure(lock.error())), 1;
        }
        // Both times are read while the lock is held, after acquire() and before release(). If
        // intervals from two processes overlap, both held the lock at once; the 2 ms sleep makes
        // such an overlap wide enough to show.
        const auto enter = monotonic_ns();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto leave = monotonic_ns();
        lock->release();
        intervals.emplace_back(enter, leave);
    }
    // The log is written after all rounds, so file output does not lengthen a hold or delay the
    // next try.
    std::ofstream log(log_path);
    for (const auto& [enter, leave] : intervals) {
        log << enter << ' ' << leave << '\n';
    }
    return print({{"result", "done"}});
}

json record_json(const signin::SharedRecord& record) {
    return {{"v", record.v},
            {"user_id", record.user_id},
            {"refresh_token", record.refresh_token},
            {"updated_at", record.updated_at}};
}

int vault(std::string_view op, const std::vector<std::string>& args) {
    const auto context = signin::signin_context();
    if (op == "load") {
        auto loaded = signin::vault_load(context);
        if (!loaded) {
            return print({{"result", "error"}, {"text", loaded.error()}});
        }
        // Two levels are unwrapped: the outer one tells whether loading failed, the inner one
        // whether there is a record. An empty vault is thus "none" and not an error.
        if (!*loaded) {
            return print({{"result", "none"}});
        }
        return print({{"result", "record"}, {"record", record_json(**loaded)}});
    }
    std::expected<void, std::string> done;
    if (op == "clear") {
        done = signin::vault_clear(context);
    } else if (op == "store" && args.size() == 1) {
        // The text is passed on as given, with no check here, whereas store-record builds its JSON
        // from a SharedRecord and stops with "invalid" if create() refuses the values.
        done = signin::vault_store(context, args[0]);
    } else if (op == "store-record" && args.size() == 2) {
        auto record = signin::SharedRecord::create(args[0], args[1]);
        if (!record) {
            return print({{"result", "invalid"}});
        }
        done = signin::vault_store(context, record->to_json());
    } else {
        // A wrong number of arguments for store or store-record ends here, with the same status
        // main() gives for an unknown operation.
        return print({{"result", "usage"}}), 64;
    }
    return done ? print({{"result", "ok"}}) : print({{"result", "error"}, {"text", done.error()}});
}

int net(std::string_view op, const std::string& arg) {
    const auto client = signin::http_client();
    if (op == "refresh") {
        auto answer = signin::refresh_session(client, arg);
        return answer ? print({{"result", "ok"},
                               {"token", answer->access_token},
                               {"refreshToken", answer->refresh_token}})
                      : print(net_failure(answer.error()));
    }
    if (op == "mint") {
        auto ticket = signin::mint_ticket(client, arg);
        return ticket ? print({{"result", "ok"}, {"ticket", *ticket}})
                      : print(net_failure(ticket.error()));
    }
    // Any operation other than refresh and mint is treated as an exchange, so this relies on
    // main() letting just those three names through.
    auto session = signin::exchange_ticket(client, arg);
    return session ? print({{"result", "ok"},
                            {"id", session->user_id},
                            {"token", session->access_token},
                            {"refreshToken", session->refresh_token}})
                   : print(net_failure(session.error()));
}

int sign_out() {
    auto removed = signin::sign_out_everywhere(signin::signin_context());
    return removed ? print({{"result", "ok"}, {"removed", *removed}})
                   : print({{"result", "error"}, {"error", removed.error().word()}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string op = args.empty() ? "" : args[0];
    // With no arguments the offset must be 0, since begin() + 1 would lie past the end. The
    // operation is then empty, matches nothing below and leads to the usage line.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (op == "acquire" && rest.size() == 2) {
        return acquire(rest[0], std::stol(rest[1]));
    }
    if (op == "race" && rest.size() == 3) {
        return race(rest[0], std::stoi(rest[1]), rest[2]);
    }
    // The argument count is left to vault(); for the other operations that take arguments it is
    // checked here, and a mismatch falls through to the usage line.
    if (op == "load" || op == "clear" || op == "store" || op == "store-record") {
        return vault(op, rest);
    }
    if ((op == "refresh" || op == "mint" || op == "exchange") && rest.size() == 1) {
        return net(op, rest[0]);
    }
    if (op == "signout") {
        return sign_out();
    }
    std::fprintf(stderr, "usage: signin_probe <operation> [arguments]\n");
    return 64;
}
