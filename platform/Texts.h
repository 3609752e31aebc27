#pragma once

#include "resources/TextIds.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nimbora {

// The launcher's own texts: what it tells the player in its reports and boxes and what screen
// readers read, one string table per language in the resources (resources/texts/). Each is a whole
// sentence or more, in which %1 to %9 mark the places of what varies, so that every language puts
// them where its own grammar wants them.
enum class TextId : std::uint16_t {
    SwitchPresetNotFound = IDS_SWITCH_PRESET_NOT_FOUND,
    SwitchPresetInUse = IDS_SWITCH_PRESET_IN_USE,
    SwitchPresetUnreadable = IDS_SWITCH_PRESET_UNREADABLE,
    SwitchSettingsReadOnly = IDS_SWITCH_SETTINGS_READ_ONLY,
    SwitchSettingsAreAFolder = IDS_SWITCH_SETTINGS_ARE_A_FOLDER,
    SwitchDiskFull = IDS_SWITCH_DISK_FULL,
    SwitchDiskWriteProtected = IDS_SWITCH_DISK_WRITE_PROTECTED,
    SwitchFolderNotWritable = IDS_SWITCH_FOLDER_NOT_WRITABLE,
    SwitchSettingsFolderNotFound = IDS_SWITCH_SETTINGS_FOLDER_NOT_FOUND,
    SwitchSettingsUnwritable = IDS_SWITCH_SETTINGS_UNWRITABLE,
    SwitchSettingsInUse = IDS_SWITCH_SETTINGS_IN_USE,
    SwitchSettingsNotReplaced = IDS_SWITCH_SETTINGS_NOT_REPLACED,
    SwitchGameFolderNotFound = IDS_SWITCH_GAME_FOLDER_NOT_FOUND,
    SwitchGameFolderIsALink = IDS_SWITCH_GAME_FOLDER_IS_A_LINK,
    SwitchGameFolderNotOpened = IDS_SWITCH_GAME_FOLDER_NOT_OPENED,
    SwitchRightsNotAsked = IDS_SWITCH_RIGHTS_NOT_ASKED,
    SwitchWriterCrashed = IDS_SWITCH_WRITER_CRASHED,
    SwitchWriterEndUnknown = IDS_SWITCH_WRITER_END_UNKNOWN,
    SwitchRedirectedCopy = IDS_SWITCH_REDIRECTED_COPY,
    SwitchSystemError = IDS_SWITCH_SYSTEM_ERROR,
    StartNotFound = IDS_START_NOT_FOUND,
    StartRightsDeclined = IDS_START_RIGHTS_DECLINED,
    StartNotAProgram = IDS_START_NOT_A_PROGRAM,
    StartAccessDenied = IDS_START_ACCESS_DENIED,
    StartFailed = IDS_START_FAILED,
    AboutSystemError = IDS_ABOUT_SYSTEM_ERROR,
    ScreenReaderSystemError = IDS_SCREEN_READER_SYSTEM_ERROR,
    PicturesSystemError = IDS_PICTURES_SYSTEM_ERROR,
    DensitySystemError = IDS_DENSITY_SYSTEM_ERROR,
    FitSystemError = IDS_FIT_SYSTEM_ERROR,
    StartLauncherSystemError = IDS_START_LAUNCHER_SYSTEM_ERROR,
    CommandLineSystemError = IDS_COMMAND_LINE_SYSTEM_ERROR,
    SystemErrorCode = IDS_SYSTEM_ERROR_CODE,
    AdvicePlaceBesidePresets = IDS_ADVICE_PLACE_BESIDE_PRESETS,
    AdviceCloseThatProgram = IDS_ADVICE_CLOSE_THAT_PROGRAM,
    AdviceOwnFolder = IDS_ADVICE_OWN_FOLDER,
    AdviceAdministratorHeld = IDS_ADVICE_ADMINISTRATOR_HELD,
    AdviceNoConsentPrompts = IDS_ADVICE_NO_CONSENT_PROMPTS,
    AdviceForbiddenByPolicy = IDS_ADVICE_FORBIDDEN_BY_POLICY,
    AdviceNetworkFolder = IDS_ADVICE_NETWORK_FOLDER,
    AdviceReadOnlyDisc = IDS_ADVICE_READ_ONLY_DISC,
    AdviceClearReadOnly = IDS_ADVICE_CLEAR_READ_ONLY,
    AdviceRenameFolder = IDS_ADVICE_RENAME_FOLDER,
    AdviceFreeSpace = IDS_ADVICE_FREE_SPACE,
    AdviceCopyToOwnFolder = IDS_ADVICE_COPY_TO_OWN_FOLDER,
    AdviceCloseTheGame = IDS_ADVICE_CLOSE_THE_GAME,
    AdviceFolderLink = IDS_ADVICE_FOLDER_LINK,
    AdvicePlaceInGameFolder = IDS_ADVICE_PLACE_IN_GAME_FOLDER,
    AdviceStartGameYourself = IDS_ADVICE_START_GAME_YOURSELF,
    AdviceChooseAgain = IDS_ADVICE_CHOOSE_AGAIN,
    AdviceRedirectedCopy = IDS_ADVICE_REDIRECTED_COPY,
    NothingChanged = IDS_NOTHING_CHANGED,
    CommandEmptyWord = IDS_COMMAND_EMPTY_WORD,
    CommandGivenTwice = IDS_COMMAND_GIVEN_TWICE,
    CommandFolderTwice = IDS_COMMAND_FOLDER_TWICE,
    CommandFolderMissing = IDS_COMMAND_FOLDER_MISSING,
    CommandFolderNotFull = IDS_COMMAND_FOLDER_NOT_FULL,
    CommandPathNotWeather = IDS_COMMAND_PATH_NOT_WEATHER,
    CommandUnknownWeather = IDS_COMMAND_UNKNOWN_WEATHER,
    CommandTwoWeathers = IDS_COMMAND_TWO_WEATHERS,
    CommandFolderButNoWeather = IDS_COMMAND_FOLDER_BUT_NO_WEATHER,
    CommandNoWeather = IDS_COMMAND_NO_WEATHER,
    CommandHowTo = IDS_COMMAND_HOW_TO,
    NameAbout = IDS_NAME_ABOUT,
    NameFine = IDS_NAME_FINE,
    NameRain = IDS_NAME_RAIN,
    NameSnow = IDS_NAME_SNOW,
    ActionPress = IDS_ACTION_PRESS,
    WeatherFine = IDS_WEATHER_FINE,
    WeatherRain = IDS_WEATHER_RAIN,
    WeatherSnow = IDS_WEATHER_SNOW,
};

// The texts in the one language the launcher speaks.
class Texts {
public:
    virtual ~Texts() = default;
    // The text as the table holds it, its places unfilled.
    virtual std::wstring text(TextId id) const = 0;
    // The text with %1, %2, ... filled with `places`, in their order.
    std::wstring text(TextId id, std::initializer_list<std::wstring_view> places) const;
};

// `pattern` with each %1 to %9 replaced by that place; a place that is not given, and every other
// %, stay as they are.
std::wstring filled(std::wstring_view pattern, std::initializer_list<std::wstring_view> places);

} // namespace nimbora
