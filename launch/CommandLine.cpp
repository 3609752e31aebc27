#include "launch/CommandLine.h"

#include "launch/Consent.h"
#include "launch/HandOver.h"
#include "resources/AppIdentity.h"

#include <algorithm>

namespace nimbora {
namespace {

// A longer word is shown cut short, so that the message stays readable whatever was given.
constexpr std::size_t LongestWordShown = 40;

// Only A to Z change, whatever the locale; other letters have to match exactly.
wchar_t lowered(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameIgnoringCase(std::wstring_view one, std::wstring_view other)
{
    // Words of different lengths are unequal, so a shortened word such as "rai" is not taken for
    // Rain.
    return std::ranges::equal(one, other, {}, lowered, lowered);
}

// The word without the one "/" or "-" that may stand before it.
std::wstring_view withoutSwitchMark(std::wstring_view word)
{
    // A second mark stays: "--rain" becomes "-rain", which names no weather.
    if (!word.empty() && (word.front() == L'/' || word.front() == L'-')) word.remove_prefix(1);
    return word;
}

const WeatherPresetEntry* weatherNamed(std::wstring_view word)
{
    const std::wstring_view name = withoutSwitchMark(word);
    const auto found = std::ranges::find_if(WeatherPresets, [&](const auto& entry) { return sameIgnoringCase(name, entry.name); });
    // The pointer leads into the constant table, so it stays valid after the call.
    return found == WeatherPresets.end() ? nullptr : &*found;
}

// The option's name after its one "/" or "-", which it must have.
bool isOption(std::wstring_view word, std::wstring_view option)
{
    // The length test is what demands the mark: "folder" is 6 long, not more than 6, and fails;
    // "/folder" is 7 and matches once its mark is gone. "xfolder" passes the length test but loses
    // nothing, and so differs.
    return word.size() > option.size() && sameIgnoringCase(withoutSwitchMark(word), option);
}

// The mark goes first, or "/sleet" would count as a path for its slash. The answer only chooses
// the wording of a refusal.
bool looksLikeAPath(std::wstring_view word) { return withoutSwitchMark(word).find_first_of(L"\\/:.") != std::wstring_view::npos; }

// From a drive's root ("C:\Games") or a network share ("\\server\share"), never relative to
// whatever the working folder happens to be.
bool isFullPath(std::wstring_view folder)
{
    // The length is tested first because the third character is read below. "C:Games" fails there:
    // it depends on the drive's current folder.
    const bool driveLetter = folder.size() >= 3 && ((folder[0] >= L'A' && folder[0] <= L'Z') ||
                                                    (folder[0] >= L'a' && folder[0] <= L'z'));
    const bool onDrive = driveLetter && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool onShare = folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\';
    return onDrive || onShare;
}

// The word as given, within the quotation marks of the text that shows it.
std::wstring shown(std::wstring_view word)
{
    if (word.size() <= LongestWordShown) return std::wstring{word};
    return std::wstring{word.substr(0, LongestWordShown)} + L"...";
}

// The reason, then how the launcher is started (which names the weathers' words, fine, rain and snow,
// as typed in every language), then that nothing was changed.
CommandLineRequest refused(const Texts& texts, TextId reason, std::initializer_list<std::wstring_view> words = {})
{
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Refuse;
    request.message = texts.text(reason, words) + L"\n\n" + texts.text(TextId::CommandHowTo, {L"" NIMBORA_EXE_NAME});
    return request;
}

} // namespace

CommandLineRequest readCommandLine(std::wstring_view arguments, const Texts& texts)
{
    const std::vector<std::wstring> words = splitArguments(arguments);
    if (words.empty()) return {};
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::Launch;
    const WeatherPresetEntry* weather = nullptr;
    bool folderGiven = false;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::wstring& word = words[at];
        if (word.empty()) return refused(texts, TextId::CommandEmptyWord);
        if (isOption(word, SettingsOnlyOption)) {
            if (request.settingsOnly) return refused(texts, TextId::CommandGivenTwice, {shown(word)});
            request.settingsOnly = true;
            continue;
        }
        if (isOption(word, FolderOption)) {
            if (folderGiven) return refused(texts, TextId::CommandFolderTwice);
            if (at + 1 == words.size()) return refused(texts, TextId::CommandFolderMissing, {shown(word)});
            const std::wstring& folder = words[++at];
            if (!isFullPath(folder))
                return refused(texts, TextId::CommandFolderNotFull, {shown(folder)});
            request.folder = folder;
            folderGiven = true;
            continue;
        }
        const WeatherPresetEntry* named = weatherNamed(word);
        if (!named && looksLikeAPath(word)) return refused(texts, TextId::CommandPathNotWeather, {shown(word)});
        if (!named) return refused(texts, TextId::CommandUnknownWeather, {shown(word)});
        if (weather)
            return refused(texts, TextId::CommandTwoWeathers,
                           {weatherWord(weather->preset), weatherWord(named->preset)});
        weather = named;
    }
    if (!weather) return refused(texts, folderGiven ? TextId::CommandFolderButNoWeather : TextId::CommandNoWeather);
    request.weather = weather->preset;
    return request;
}

std::uint32_t launchFromCommandLine(PlatformServices& platform, const CommandLineRequest& request)
{
    switch (request.kind) {
    case CommandLineRequest::Kind::OpenWindow: return 0;
    case CommandLineRequest::Kind::Refuse:
        platform.showMessage(request.message, RefusedCommandLineStyle);
        return errors::BadArguments;
    case CommandLineRequest::Kind::Launch: break;
    }
    // Handled before any launch, so a launcher started with administrator rights neither asks for
    // them again nor starts the game. The folder is passed along, and the working folder stays as
    // it is.
    if (request.settingsOnly) {
        putSettingsInPlace(platform, request.weather, request.folder);
        return 0;
    }
    // Must come before the launch, which is given no folder and works in the working folder.
    if (!request.folder.empty()) platform.enterFolder(request.folder);
    const LaunchOutcome outcome = launchAskingForRights(platform, request.weather);
    switch (outcome.kind) {
    case LaunchOutcome::Kind::Launched: return 0;
    // Never 0 here: this outcome is made only from a nonzero exit code.
    case LaunchOutcome::Kind::WriterFailed: return outcome.exitCode;
    case LaunchOutcome::Kind::Declined: break;
    }
    // Only a declined consent gets this far.
    showNothingChanged(platform, request.weather);
    return errors::Cancelled;
}

} // namespace nimbora
