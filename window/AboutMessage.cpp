#include "window/AboutMessage.h"

namespace nimbora {

void ShowAboutMessage(PlatformServices& platform)
{
    // The box has only an OK button; which way it was closed makes no difference.
    platform.showMessage(AboutText, AboutStyle);
}

} // namespace nimbora
