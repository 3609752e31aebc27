/* The numbers of the launcher's own texts, one string table per language in resources/texts/. Included
   by the resource scripts and by platform/Texts.h, so plain macros. In the texts, %1 to %9 mark the
   places of what varies; every language has the same places in each text, in its own order. */
#pragma once

/* The first sentence of an error report where switching the weather failed: %1 is the weather's
   name (IDS_WEATHER_*), %2 the file, where there is one, or the exit code. */
#define IDS_SWITCH_PRESET_NOT_FOUND 1000
#define IDS_SWITCH_PRESET_IN_USE 1001
#define IDS_SWITCH_PRESET_UNREADABLE 1002
#define IDS_SWITCH_SETTINGS_READ_ONLY 1003
#define IDS_SWITCH_SETTINGS_ARE_A_FOLDER 1004
#define IDS_SWITCH_DISK_FULL 1005
#define IDS_SWITCH_DISK_WRITE_PROTECTED 1006
#define IDS_SWITCH_FOLDER_NOT_WRITABLE 1007
#define IDS_SWITCH_SETTINGS_FOLDER_NOT_FOUND 1008
#define IDS_SWITCH_SETTINGS_UNWRITABLE 1009
#define IDS_SWITCH_SETTINGS_IN_USE 1010
#define IDS_SWITCH_SETTINGS_NOT_REPLACED 1011
#define IDS_SWITCH_GAME_FOLDER_NOT_FOUND 1012
#define IDS_SWITCH_GAME_FOLDER_IS_A_LINK 1013
#define IDS_SWITCH_GAME_FOLDER_NOT_OPENED 1014
#define IDS_SWITCH_RIGHTS_NOT_ASKED 1015
#define IDS_SWITCH_WRITER_CRASHED 1016
#define IDS_SWITCH_WRITER_END_UNKNOWN 1017
#define IDS_SWITCH_REDIRECTED_COPY 1018
#define IDS_SWITCH_SYSTEM_ERROR 1019
/* Where the game could not be started: %1 is its file. */
#define IDS_START_NOT_FOUND 1020
#define IDS_START_RIGHTS_DECLINED 1021
#define IDS_START_NOT_A_PROGRAM 1022
#define IDS_START_ACCESS_DENIED 1023
#define IDS_START_FAILED 1024
/* Where another command of the player's failed: only the system can say why. */
#define IDS_ABOUT_SYSTEM_ERROR 1025
#define IDS_SCREEN_READER_SYSTEM_ERROR 1026
#define IDS_PICTURES_SYSTEM_ERROR 1027
#define IDS_DENSITY_SYSTEM_ERROR 1028
#define IDS_FIT_SYSTEM_ERROR 1029
#define IDS_START_LAUNCHER_SYSTEM_ERROR 1030
#define IDS_COMMAND_LINE_SYSTEM_ERROR 1031
/* In place of the system's reason, where the system has no words for its code (%1). */
#define IDS_SYSTEM_ERROR_CODE 1032

/* What the player can do, the last paragraph of a report. */
#define IDS_ADVICE_PLACE_BESIDE_PRESETS 1040
#define IDS_ADVICE_CLOSE_THAT_PROGRAM 1041
#define IDS_ADVICE_OWN_FOLDER 1042
#define IDS_ADVICE_ADMINISTRATOR_HELD 1043
#define IDS_ADVICE_NO_CONSENT_PROMPTS 1044
#define IDS_ADVICE_FORBIDDEN_BY_POLICY 1045
#define IDS_ADVICE_NETWORK_FOLDER 1046
#define IDS_ADVICE_READ_ONLY_DISC 1047
#define IDS_ADVICE_CLEAR_READ_ONLY 1048
#define IDS_ADVICE_RENAME_FOLDER 1049
#define IDS_ADVICE_FREE_SPACE 1050
#define IDS_ADVICE_COPY_TO_OWN_FOLDER 1051
#define IDS_ADVICE_CLOSE_THE_GAME 1052
#define IDS_ADVICE_FOLDER_LINK 1053
#define IDS_ADVICE_PLACE_IN_GAME_FOLDER 1054
#define IDS_ADVICE_START_GAME_YOURSELF 1055
#define IDS_ADVICE_CHOOSE_AGAIN 1056
#define IDS_ADVICE_REDIRECTED_COPY 1057

/* After the player declined the administrator rights: %1 is the weather's name. */
#define IDS_NOTHING_CHANGED 1060

/* A command line the launcher refused: the reason (%1 and %2 words as given), then how to use it
   (%1 the program's file name). The command line's own words stay as typed in every language. */
#define IDS_COMMAND_EMPTY_WORD 1070
#define IDS_COMMAND_GIVEN_TWICE 1071
#define IDS_COMMAND_FOLDER_TWICE 1072
#define IDS_COMMAND_FOLDER_MISSING 1073
#define IDS_COMMAND_FOLDER_NOT_FULL 1074
#define IDS_COMMAND_PATH_NOT_WEATHER 1075
#define IDS_COMMAND_UNKNOWN_WEATHER 1076
#define IDS_COMMAND_TWO_WEATHERS 1077
#define IDS_COMMAND_FOLDER_BUT_NO_WEATHER 1078
#define IDS_COMMAND_NO_WEATHER 1079
#define IDS_COMMAND_HOW_TO 1080

/* What screen readers read: the buttons' names (also their window texts) and their default action. */
#define IDS_NAME_ABOUT 1090
#define IDS_NAME_FINE 1091
#define IDS_NAME_RAIN 1092
#define IDS_NAME_SNOW 1093
#define IDS_ACTION_PRESS 1094
/* The weathers' names, as the reports and the "Nothing was changed" box name them. */
#define IDS_WEATHER_FINE 1095
#define IDS_WEATHER_RAIN 1096
#define IDS_WEATHER_SNOW 1097
