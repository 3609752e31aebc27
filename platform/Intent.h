#pragma once

#include "platform/Texts.h"

#include <optional>

namespace nimbora {

// A command of the player's, as its error report names it. The report's first sentence is one whole
// sentence per reason in every language, not the command's words put before the reason's: each
// switch of weather has a sentence of its own for each reason, with the weather's name in its place;
// any other command only the system can stop, and has one sentence for that.
struct Intent {
    TextId failed;                  // where only the system can say why; a switch fills %1 with its weather
    std::optional<TextId> weather = std::nullopt;  // the name of the weather a switch is to; none for another command
};

inline constexpr Intent switchingTo(TextId weatherName) { return {TextId::SwitchSystemError, weatherName}; }

} // namespace nimbora
