// The tests' main program: GoogleTest with a guard against a hang on every test. A test that hangs
// (a window that never appears, a decoder that loops) must fail at once with its own name, not at
// the end of the whole run with only the test program's. A hang is a test that has stopped moving
// on, not one that takes long: a hundred clicks on a slow machine are each progress.

#include "tests/support/Files.h"
#include "tests/support/Leftovers.h"
#include "tests/support/TestSelection.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nimbora::test {
namespace {

using namespace std::chrono_literals;

// On an ordinary machine the longest step of a test, a wait for a window or a game that never
// comes, gives up after 20 s; a test that has not moved on for three times that is hung.
constexpr std::chrono::milliseconds StallLimit = 60s;
constexpr int TimedOutExitCode = 124;

class HangGuard : public ::testing::EmptyTestEventListener {
public:
    HangGuard() : watcher_([this] { watch(); }) {}
    ~HangGuard() override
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
        noteProgress();
        {
            const std::scoped_lock guard{lock_};
            running_ = std::string{test.test_suite_name()} + "." + test.name();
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
            const auto deadline = lastProgress() + scaled(StallLimit);
            if (changed_.wait_until(guard, deadline) == std::cv_status::timeout && running_ &&
                std::chrono::steady_clock::now() >= lastProgress() + scaled(StallLimit))
                giveUp();
        }
    }

    [[noreturn]] void giveUp()
    {
        std::fprintf(stderr, "\n[  TIMEOUT ] %s made no progress for %lld s: it hangs; the test program stops here\n",
                     running_->c_str(), static_cast<long long>(scaled(StallLimit).count() / 1000));
        std::fflush(stderr);
        std::fflush(stdout);
        leftovers::clearAll();
        ::TerminateProcess(::GetCurrentProcess(), TimedOutExitCode);
        std::_Exit(TimedOutExitCode);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::string> running_;
    bool ending_ = false;
    std::thread watcher_;
};

// `./dev test NAME:FILTER` names some of the tests of the programs it runs (NIMBORA_TEST_FILTERS),
// by the name of the ctest test that runs the program (NIMBORA_TEST_NAME, which every test has).
void runOnlyTheTestsAskedFor()
{
    const char* testName = std::getenv("NIMBORA_TEST_NAME");
    const char* askedFilters = std::getenv("NIMBORA_TEST_FILTERS");
    if (!testName || !askedFilters) return;
    const auto asked = filterAskedFor(testName, askedFilters);
    if (asked.empty()) return;
    std::vector<std::string> names;
    const auto& unitTest = *::testing::UnitTest::GetInstance();
    for (int suiteIndex = 0; suiteIndex < unitTest.total_test_suite_count(); ++suiteIndex) {
        const auto& suite = *unitTest.GetTestSuite(suiteIndex);
        for (int testIndex = 0; testIndex < suite.total_test_count(); ++testIndex)
            names.push_back(std::string{suite.name()} + "." + suite.GetTestInfo(testIndex)->name());
    }
    const auto chosen = bothFilters(names, GTEST_FLAG_GET(filter), asked);
    if (chosen == "-*") std::printf("No test of %s is named by the filter %s.\n", testName, asked.c_str());
    GTEST_FLAG_SET(filter, chosen);
}

} // namespace
} // namespace nimbora::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    nimbora::test::runOnlyTheTestsAskedFor();
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    nimbora::test::HangGuard hangGuard;
    listeners.Append(&hangGuard);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&hangGuard);
    return result;
}
