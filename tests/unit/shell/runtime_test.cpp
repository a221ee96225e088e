// The worker pools, the main-thread gateway and the thread on which an answer's delivery is let
// go, without GTK: a plain GLib loop on the test's thread stands in for the shell's event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <glib.h>

#include "shell/internal/main_thread_control.h"
#include "shell/internal/responder_state.h"
#include "shell/main_thread.h"
#include "shell/runtime.h"

namespace shell {
namespace {

TEST(Runtime, BlockingJobAnswersItsWaiter) {
    auto pending = std::make_shared<main_thread::Pending>();
    std::expected<int, std::string> value = std::unexpected(std::string("unset"));
    std::expected<int, std::string> thrown = std::unexpected(std::string("unset"));
    runtime::spawn([&] {
        value = runtime::run_blocking<int>(std::function<int()>([] { return 42; }));
        thrown = runtime::run_blocking<int>(
            std::function<int()>([]() -> int { throw std::runtime_error("boom"); }));
        pending->complete({});
    });
    ASSERT_TRUE(pending->wait());
    EXPECT_EQ(value, 42);
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "blocking task failed: boom");
}

TEST(Runtime, ThrowingTaskDoesNotEndThePool) {
    runtime::spawn([] { throw std::runtime_error("task failure is logged"); });
    auto pending = std::make_shared<main_thread::Pending>();
    runtime::spawn([pending] { pending->complete({}); });
    EXPECT_TRUE(pending->wait());
}

// A command answered on a worker: what the delivery holds (a WebKit request, in the shell) is
// let go on the main thread, also when the worker drops the last copy of the responder after
// the answer went out.
TEST(Responder, DeliveryIsReleasedOnTheMainThread) {
    main_thread::adopt_current_thread();
    struct ReleaseMark {
        std::thread::id* where;
        ~ReleaseMark() { *where = std::this_thread::get_id(); }
    };
    std::thread::id released_on;
    int deliveries = 0;
    auto delivered = std::make_shared<main_thread::Pending>();
    Responder responder(std::make_shared<detail::ResponderState>(
        [mark = std::make_shared<ReleaseMark>(&released_on), delivered, &deliveries](Reply) {
            ++deliveries;
            delivered->complete({});
        }));
    std::thread worker([responder = std::move(responder), delivered]() mutable {
        responder.respond(Json(nullptr));
        responder.respond(Json("second"));
        (void)delivered->wait();
        responder = Responder(nullptr);  // the last copy goes here
    });
    while (!delivered->is_complete()) {
        g_main_context_iteration(nullptr, TRUE);
    }
    worker.join();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(released_on, std::this_thread::get_id());
}

// Closing the gateway cannot be undone in a process, so this runs in a child process of its
// own (a death test that must end with status 0), whatever order the tests run in.
void invoke_from_workers_then_close() {
    main_thread::adopt_current_thread();
    EXPECT_TRUE(main_thread::is_current());

    // On the main thread invoke runs directly, also with no loop running.
    auto direct = main_thread::invoke([] { return 7; });
    EXPECT_EQ(direct, 7);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::atomic<int> on_main{0};
    std::thread::id main_id = std::this_thread::get_id();
    std::expected<bool, std::string> from_worker = std::unexpected(std::string("unset"));
    runtime::spawn([&] {
        from_worker = main_thread::invoke([&] {
            ++on_main;
            return std::this_thread::get_id() == main_id;
        });
        main_thread::post([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    EXPECT_EQ(from_worker, true);
    EXPECT_EQ(on_main, 1);

    // A worker waiting when the loop ends is released with a failure.
    std::expected<void, std::string> late = {};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        late = main_thread::invoke([] {});
    });
    while (!started) {
        std::this_thread::yield();
    }
    g_usleep(50'000);
    main_thread::close();
    worker.join();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "the event loop has ended");
    EXPECT_FALSE(main_thread::post([] {}));
    g_main_loop_unref(loop);
}

TEST(MainThreadDeathTest, InvokeFromWorkersThenCloseFailsLaterWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            invoke_from_workers_then_close();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace shell
