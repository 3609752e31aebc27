#pragma once

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <oleacc.h>

#include <string_view>

namespace nimbora {

// Screen readers ask each window for its accessible object with WM_GETOBJECT. Our picture buttons
// show their names only in their pictures; their window texts, never drawn, carry the names too, but
// the system's own object for an owner-drawn button need not take its name from there (and Wine's
// calls them plain client areas, with no action). Each button answers instead with an object of its
// own that gives its name, the push-button role and a click as its default action, and leaves the
// questions about anything else of the button (its state, place, neighbours) to the system's object.
//
// The system's accessibility library and COM take time to load and nobody may ever ask: they are
// loaded with the first question, not at start-up.
class ScreenReaderSupport {
public:
    // Loads the accessibility library and enters this thread into COM.
    ScreenReaderSupport();
    ScreenReaderSupport(const ScreenReaderSupport&) = delete;
    ScreenReaderSupport& operator=(const ScreenReaderSupport&) = delete;
    ~ScreenReaderSupport();

    // The answer to WM_GETOBJECT for the button's client object, or 0 (the system's default
    // handling) where the object cannot be made. The name and the default action are the player's language's.
    LRESULT answerFor(HWND button, WPARAM flags, std::wstring_view name, std::wstring_view action) const;

private:
    UniqueModule ole32_;
    UniqueModule oleaut32_;
    UniqueModule oleacc_;
    decltype(&::CoInitializeEx) coInitializeEx_ = nullptr;
    decltype(&::CoUninitialize) coUninitialize_ = nullptr;
    decltype(&::SysAllocStringLen) sysAllocStringLen_ = nullptr;
    decltype(&::CreateStdAccessibleObject) createStdAccessibleObject_ = nullptr;
    decltype(&::LresultFromObject) lresultFromObject_ = nullptr;
    HRESULT entered_ = E_FAIL;  // what entering COM gave: where it succeeded, it is left here too
};

} // namespace nimbora
