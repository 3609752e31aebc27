/*
 * Makes an activation context from a manifest in the program's own resources active on the calling
 * thread, until the object is destroyed.
 */
#include "platform/CurrentLook.h"

#include "resources/AppIdentity.h"

namespace nimbora {

CurrentLook::CurrentLook()
{
    wchar_t program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    ACTCTXW manifest{};
    manifest.cbSize = sizeof manifest;
    manifest.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    manifest.lpSource = program;
    manifest.hModule = ::GetModuleHandleW(nullptr);
    manifest.lpResourceName = MAKEINTRESOURCEW(NIMBORA_MESSAGE_BOX_MANIFEST);
    context_.reset(::CreateActCtxW(&manifest));
    if (context_) active_ = ::ActivateActCtx(context_.get(), &cookie_) != FALSE;
}

CurrentLook::~CurrentLook()
{
    // The body runs before context_ is destroyed, so the context is deactivated while its handle
    // is still held.
    if (active_) ::DeactivateActCtx(0, cookie_);
}

} // namespace nimbora
