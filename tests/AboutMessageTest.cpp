#include "window/AboutMessage.h"

#include "tests/support/RecordingPlatform.h"

#include <gtest/gtest.h>

namespace nimbora::test {
namespace {

// As the message was written for the launcher, word for word.
constexpr std::wstring_view WrittenText =
    L"This program allows you to play your FIFA 11 demo on Fine, Rain and Snow Weather. Last two were not "
    L"officially enabled in EA Sports FIFA 11 Demo, but with little hacking, i've made it possible! This program "
    L"is Free and should stay like that. Created by Tavi Morrow for nimbora11.example.";

TEST(ShowAboutMessage, ShowsItsTextWithTheWarningIconAndOneOkButtonUnderTheDefaultTitle)
{
    RecordingPlatform platform;
    ShowAboutMessage(platform);
    // 48: the exclamation-mark icon (0x30) and a single OK button (0).
    EXPECT_EQ(platform.calls,
              std::vector<std::wstring>{L"message \"" + std::wstring{WrittenText} + L"\" style 48 title (default)"});
    EXPECT_EQ(WrittenText.size(), 287u);
}

} // namespace
} // namespace nimbora::test
