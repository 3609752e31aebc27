#pragma once

#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace nimbora::test {

// Runs each test in a fresh temporary folder that is also the working directory, as the
// launcher runs in the game's folder.
class InFreshFolder : public ::testing::Test {
protected:
    InFreshFolder();
    ~InFreshFolder() override;

    const fs::path& folder() const { return folder_.path(); }

private:
    fs::path previous_;
    TemporaryFolder folder_;
};

} // namespace nimbora::test
