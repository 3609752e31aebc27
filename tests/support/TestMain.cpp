// The tests' main program: GoogleTest with a time limit on every test. A test that hangs (a window
// that never appears, a decoder that loops) must fail at once with its own name, not at the end
// of the whole run with only the test program's.

#include "tests/support/Files.h"
#include "tests/support/Leftovers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

// On an ordinary machine the slowest test takes some 10 s.
constexpr std::chrono::milliseconds TestTimeLimit = 60s;
constexpr int TimedOutExitCode = 124;

class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    TimeLimit() : watcher_([this] { watch(); }) {}
    ~TimeLimit() override
    {
        {
            const std::scoped_lock guard{lock_};
            ending_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        {
            const std::scoped_lock guard{lock_};
            running_ = std::string{test.test_suite_name()} + "." + test.name();
            deadline_ = std::chrono::steady_clock::now() + scaled(TestTimeLimit);
        }
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        {
            const std::scoped_lock guard{lock_};
            running_.reset();
        }
        changed_.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock guard{lock_};
        for (;;) {
            if (ending_) return;
            if (!running_) {
                changed_.wait(guard);
                continue;
            }
            if (changed_.wait_until(guard, deadline_) == std::cv_status::timeout && running_ &&
                std::chrono::steady_clock::now() >= deadline_)
                giveUp();
        }
    }

    [[noreturn]] void giveUp()
    {
        std::fprintf(stderr, "\n[  TIMEOUT ] %s did not end within %lld s; the test program stops here\n",
                     running_->c_str(), static_cast<long long>(scaled(TestTimeLimit).count() / 1000));
        std::fflush(stderr);
        std::fflush(stdout);
        leftovers::clearAll();
        ::TerminateProcess(::GetCurrentProcess(), TimedOutExitCode);
        std::_Exit(TimedOutExitCode);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::string> running_;
    std::chrono::steady_clock::time_point deadline_;
    bool ending_ = false;
    std::thread watcher_;
};

} // namespace
} // namespace nimbora::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    nimbora::test::TimeLimit timeLimit;
    listeners.Append(&timeLimit);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&timeLimit);
    return result;
}
