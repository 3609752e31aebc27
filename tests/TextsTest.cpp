// The launcher's own texts in every language it speaks, and which of them it speaks to a player.

#include "platform/LanguageChoice.h"
#include "platform/Texts.h"
#include "tests/support/Files.h"
#include "tests/support/LauncherTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nimbora::test {
namespace {

// One row per language the launcher speaks: adding a language is a table in resources/texts/ and a
// row here.
struct Language {
    const char* name;
    LanguageId id;
};

constexpr std::array<Language, 11> Languages{{
    {"English", 0x0409},
    {"German", 0x0407},
    {"French", 0x040C},
    {"Spanish", 0x040A},
    {"Italian", 0x0410},
    {"PortugueseBrazil", 0x0416},
    {"PortuguesePortugal", 0x0816},
    {"Dutch", 0x0413},
    {"Polish", 0x0415},
    {"Russian", 0x0419},
    {"Turkish", 0x041F},
}};

void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

std::vector<LanguageId> shippedLanguages()
{
    std::vector<LanguageId> ids;
    for (const Language& language : Languages) ids.push_back(language.id);
    return ids;
}

// Every text's number, as resources/TextIds.h gives them to the tables.
std::vector<unsigned> textNumbers()
{
    std::istringstream header{readBytes(sourceFolder() / "resources" / "TextIds.h")};
    std::vector<unsigned> numbers;
    for (std::string line; std::getline(header, line);) {
        const std::string define = "#define IDS_";
        if (!line.starts_with(define)) continue;
        numbers.push_back(static_cast<unsigned>(std::stoul(line.substr(line.rfind(' ') + 1))));
    }
    return numbers;
}

// The numbers of the places a text marks (%1 to %9).
std::multiset<int> placesOf(std::wstring_view text)
{
    std::multiset<int> places;
    for (std::size_t at = 0; at + 1 < text.size(); ++at)
        if (text[at] == L'%' && text[at + 1] >= L'1' && text[at + 1] <= L'9') places.insert(text[at + 1] - L'0');
    return places;
}

std::set<int> distinct(const std::multiset<int>& places) { return {places.begin(), places.end()}; }

// --- which language ------------------------------------------------------------------------------

TEST(TextLanguages, TheLauncherHasATableForEachLanguageItSpeaksAndNoOther)
{
    std::vector<LanguageId> found = languagesWithTexts();
    std::vector<LanguageId> shipped = shippedLanguages();
    std::ranges::sort(found);
    std::ranges::sort(shipped);
    EXPECT_EQ(found, shipped);
}

struct ChoiceCase {
    const char* name;
    LanguageId display;
    LanguageId chosen;
    std::vector<LanguageId> tables;  // empty: the launcher's own
};

void PrintTo(const ChoiceCase& choice, std::ostream* out) { *out << choice.name; }

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, PicksThePlayersTableThenItsLanguagesThenEnglish)
{
    const ChoiceCase& choice = GetParam();
    const std::vector<LanguageId> tables = choice.tables.empty() ? shippedLanguages() : choice.tables;
    EXPECT_EQ(chosenTable(choice.display, tables), choice.chosen);
}

// The shipped tables are each under its language's main country's id; the other lists show the rule
// where a language has a neutral table, only another country's, or where English is not first.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(ChoiceCase{"UnitedStates", 0x0409, 0x0409, {}}, ChoiceCase{"Britain", 0x0809, 0x0409, {}},
                      ChoiceCase{"Germany", 0x0407, 0x0407, {}}, ChoiceCase{"Austria", 0x0C07, 0x0407, {}},
                      ChoiceCase{"Switzerland", 0x0807, 0x0407, {}}, ChoiceCase{"France", 0x040C, 0x040C, {}},
                      ChoiceCase{"Canada", 0x0C0C, 0x040C, {}}, ChoiceCase{"Belgium", 0x080C, 0x040C, {}},
                      ChoiceCase{"SpainTraditional", 0x040A, 0x040A, {}}, ChoiceCase{"SpainModern", 0x0C0A, 0x040A, {}},
                      ChoiceCase{"Mexico", 0x080A, 0x040A, {}}, ChoiceCase{"Italy", 0x0410, 0x0410, {}},
                      ChoiceCase{"Brazil", 0x0416, 0x0416, {}}, ChoiceCase{"Portugal", 0x0816, 0x0816, {}},
                      ChoiceCase{"Netherlands", 0x0413, 0x0413, {}}, ChoiceCase{"Flanders", 0x0813, 0x0413, {}},
                      ChoiceCase{"Poland", 0x0415, 0x0415, {}}, ChoiceCase{"Russia", 0x0419, 0x0419, {}},
                      ChoiceCase{"Turkey", 0x041F, 0x041F, {}}, ChoiceCase{"Japan", 0x0411, 0x0409, {}},
                      ChoiceCase{"China", 0x0804, 0x0409, {}}, ChoiceCase{"Arabic", 0x0401, 0x0409, {}},
                      ChoiceCase{"NoLanguage", 0x0000, 0x0409, {}}, ChoiceCase{"CustomLocale", 0x0C00, 0x0409, {}},
                      ChoiceCase{"JapanWithGermanFirst", 0x0411, 0x0409, {0x0407, 0x040C, 0x0409}},
                      ChoiceCase{"CanadaWithGermanFirst", 0x0C0C, 0x040C, {0x0407, 0x040C, 0x0409}},
                      ChoiceCase{"NeutralGermanBeforeGermany", 0x0C07, 0x0007, {0x0407, 0x0007, 0x0409}},
                      ChoiceCase{"BrazilWithOnlyPortugal", 0x0416, 0x0816, {0x0409, 0x0816}},
                      ChoiceCase{"PortugueseAloneIsBrazil", 0x0016, 0x0416, {0x0409, 0x0816, 0x0416}}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

// --- places --------------------------------------------------------------------------------------

TEST(TextPlaces, AreFilledInTheOrderTheTextPutsThem)
{
    const struct {
        std::wstring_view pattern;
        std::vector<std::wstring_view> places;
        std::wstring_view filled;
    } cases[] = {
        {L"Can't switch to %1 because \"%2\" was not found.", {L"Rain", L"rain.weather"},
         L"Can't switch to Rain because \"rain.weather\" was not found."},
        {L"„%2“ wurde nicht gefunden (%1).", {L"Regen", L"rain.weather"},
         L"„rain.weather“ wurde nicht gefunden (Regen)."},
        {L"%1%1", {L"ab"}, L"abab"},
        {L"%1 and %2", {L"one"}, L"one and %2"},          // a place not given stays marked
        {L"100% sure, %", {L"x"}, L"100% sure, %"},      // a % that marks no place
        {L"%1", {L"%2"}, L"%2"},                         // what fills a place is not read again
        {L"", {L"x"}, L""},
    };
    for (const auto& tried : cases) {
        std::wstring text;
        switch (tried.places.size()) {
        case 1: text = filled(tried.pattern, {tried.places[0]}); break;
        case 2: text = filled(tried.pattern, {tried.places[0], tried.places[1]}); break;
        }
        EXPECT_EQ(text, tried.filled) << narrow(tried.pattern);
    }
}

// --- every language's table ----------------------------------------------------------------------

// Texts that may read the same as the English one in a language, by design. None so far: the
// weathers' names, the buttons' and every sentence are each language's own.
const std::set<std::pair<LanguageId, unsigned>> SameAsEnglish{};

class EveryLanguage : public ::testing::TestWithParam<Language> {};

TEST_P(EveryLanguage, HasEveryTextWithTheEnglishPlacesEachFilled)
{
    const LanguageId language = GetParam().id;
    const std::vector<unsigned> numbers = textNumbers();
    ASSERT_GT(numbers.size(), 60u) << "resources/TextIds.h was not read";
    for (const unsigned number : numbers) {
        SCOPED_TRACE("text " + std::to_string(number));
        const auto id = static_cast<TextId>(number);
        const std::optional<std::wstring> own = ownText(language, id);
        const std::optional<std::wstring> english = ownText(EnglishTable, id);
        ASSERT_TRUE(english && !english->empty()) << "English lacks it";
        ASSERT_TRUE(own && !own->empty()) << "missing";
        EXPECT_EQ(distinct(placesOf(*own)), distinct(placesOf(*english))) << narrow(*own);
        const std::wstring text = filled(*own, {L"\u2460", L"\u2461", L"\u2462"});
        EXPECT_TRUE(placesOf(text).empty()) << "a place left unfilled: " << narrow(text);
        if (language != EnglishTable && !SameAsEnglish.contains({language, number})) {
            EXPECT_NE(*own, *english) << "left in English";
        }
    }
}

TEST_P(EveryLanguage, HoldsNoTextBeyondThoseTheLauncherKnows)
{
    const std::vector<unsigned> numbers = textNumbers();
    const unsigned first = *std::ranges::min_element(numbers) / 16 * 16;
    const unsigned last = (*std::ranges::max_element(numbers) / 16 + 1) * 16;
    for (unsigned number = first; number < last; ++number) {
        if (std::ranges::find(numbers, number) != numbers.end()) continue;
        EXPECT_FALSE(ownText(GetParam().id, static_cast<TextId>(number))) << "text " << number << " is no text of ours";
    }
}

// The command line's words, the presets' file names and the example folder are what the player types
// or finds on the disk: the same in every language.
TEST_P(EveryLanguage, KeepsTheWordsThePlayerTypesAsTheyAre)
{
    const LanguageId language = GetParam().id;
    const auto has = [&](TextId id, std::wstring_view words) {
        const std::wstring text = ownText(language, id).value_or(L"");
        EXPECT_NE(text.find(words), std::wstring::npos) << narrow(text) << " lacks " << narrow(words);
    };
    for (const wchar_t* word : {L"\"%1\" rain", L"fine", L"snow"}) has(TextId::CommandHowTo, word);
    for (const wchar_t* file : {L"fine.weather", L"rain.weather", L"snow.weather"})
        has(TextId::AdvicePlaceBesidePresets, file);
    has(TextId::CommandFolderNotFull, L"C:\\Games\\FIFA 11 Demo");
    has(TextId::CommandEmptyWord, L"(\"\")");
}

// A screen reader reads a button's name, which begins with the weather's name the reports use, then
// a colon (after a space where the language's typography wants one).
TEST_P(EveryLanguage, NamesEachWeatherButtonByTheWeathersName)
{
    const Texts& texts = textsIn(GetParam().id);
    for (const auto& [button, weather] : {std::pair{TextId::NameFine, TextId::WeatherFine},
                                          std::pair{TextId::NameRain, TextId::WeatherRain},
                                          std::pair{TextId::NameSnow, TextId::WeatherSnow}}) {
        const std::wstring name = texts.text(button);
        const std::wstring word = texts.text(weather);
        const std::wstring rest = name.starts_with(word) ? name.substr(word.size()) : L"";
        EXPECT_TRUE(rest.starts_with(L":") || rest.starts_with(L"\u00A0:")) << narrow(name);
    }
    EXPECT_NE(texts.text(TextId::WeatherFine), texts.text(TextId::WeatherRain));
    EXPECT_NE(texts.text(TextId::WeatherRain), texts.text(TextId::WeatherSnow));
}

INSTANTIATE_TEST_SUITE_P(Tables, EveryLanguage, ::testing::ValuesIn(Languages),
                         [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test
