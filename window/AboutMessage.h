/*
 * Fixed wording and style of the About box, which the window's Command1 button shows through the
 * platform services.
 */
#pragma once

#include "platform/PlatformServices.h"
#include "resources/AppIdentity.h"

#include <string_view>

namespace nimbora {

// Both macros must be string literals, as they are joined to their neighbours at compile time.
inline constexpr std::wstring_view AboutText =
    L"This program allows you to play your FIFA 11 demo on Fine, Rain and Snow Weather. Last two were not "
    L"officially enabled in EA Sports FIFA 11 Demo, but with little hacking, i've made it possible! This program "
    L"is Free and should stay like that. Created by " NIMBORA_AUTHOR " for " NIMBORA_DOMAIN ".";

// Warning icon, one OK button (MB_ICONEXCLAMATION | MB_OK).
inline constexpr unsigned AboutStyle = 48;

void ShowAboutMessage(PlatformServices& platform);

} // namespace nimbora
