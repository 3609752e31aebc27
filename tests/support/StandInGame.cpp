#include "tests/support/StandInGame.h"

#include "tests/support/Files.h"

#include <windows.h>

#include <sstream>

namespace nimbora::test {

std::string asRecorded(std::string settings)
{
    // Replaces one for one, so "a=1\r\nb=2\r\n" becomes "a=1  b=2" with two spaces inside; only
    // trailing spaces are dropped, leading ones stay.
    for (char& c : settings)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    while (!settings.empty() && settings.back() == ' ') settings.pop_back();
    return settings;
}

void installStandInGame(const fs::path& folder)
{
    copyReplacing(programFolder() / L"fifa-standin.exe", folder / L"fifa.exe");
}

std::vector<GameStart> readGameStarts(const fs::path& folder)
{
    std::vector<GameStart> starts;
    const fs::path log = folder / L"game-starts.log";
    if (!fs::exists(log)) return starts;
    std::string content = readBytes(log);
    // A line still being written is not a start yet.
    content.erase(content.find_last_of('\n') == std::string::npos ? 0 : content.find_last_of('\n') + 1);
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        GameStart start;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) {
            const auto equals = field.find('=');
            const std::string key = field.substr(0, equals);
            // Splits at the first '=' only, so settings such as "a=1" stay whole as a value. A
            // field without '=' is all key, with an empty value.
            const std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
            // Unknown keys are passed over and absent ones keep their defaults, but a number field
            // without digits makes the conversion throw.
            if (key == "pid") start.processId = std::stoul(value);
            else if (key == "parent") start.parentProcessId = std::stoull(value);
            else if (key == "startedAt") start.startedAt = std::stoll(value);
            else if (key == "commandLine") start.commandLine = value;
            else if (key == "show") start.showMode = value;
            else if (key == "directory") start.directory = value;
            else if (key == "settings") start.settings = value;
        }
        starts.push_back(start);
    }
    return starts;
}

std::vector<GameStart> waitForGameStarts(const fs::path& folder, std::size_t count, std::chrono::milliseconds timeout)
{
    std::vector<GameStart> starts;
    // Each try overwrites starts, so after a timeout the last reading is returned, with fewer than
    // count entries; callers must check the size.
    waitUntil([&] { return (starts = readGameStarts(folder)).size() >= count; }, timeout);
    return starts;
}

} // namespace nimbora::test
