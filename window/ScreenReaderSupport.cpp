#include "window/ScreenReaderSupport.h"

#include "platform/ComPtr.h"
#include "platform/SystemLibrary.h"

#include <memory>
#include <string>

namespace nimbora {
namespace {

bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// A picture button as a screen reader sees it. It answers for the button itself and leaves the rest
// (state, place, focus, navigation) to the system's object for it. It lives as long as a screen
// reader holds it, which may be longer than the button, so it holds nothing of the window's but the
// button's handle.
//
// COM asks that an object give the same answer to every question about what it is: it offers
// exactly the interfaces below, whichever of them it is asked through, and never hands a reader on to
// the system's object (which knows no name for the button). The window it stands for is told through
// IOleWindow, as the system's objects tell theirs.
class AccessibleButton final : public IAccessible, public IOleWindow {
public:
    AccessibleButton(HWND button, ComPtr<IAccessible> standard, std::wstring name, std::wstring action,
                     decltype(&::SysAllocStringLen) allocateString) noexcept
        : button_(button), standard_(std::move(standard)), name_(std::move(name)), action_(std::move(action)),
          allocateString_(allocateString)
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (iid == __uuidof(IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = ::InterlockedDecrement(&references_);
        // The last reference owned the object.
        if (left == 0) std::unique_ptr<AccessibleButton> last{this};
        return static_cast<ULONG>(left);
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (!window) return E_POINTER;
        *window = button_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible: what this object says itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!isSelf(child)) return standard_->get_accName(child, name);
        return text(name_, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!isSelf(child)) return standard_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (!isSelf(child)) return standard_->get_accDefaultAction(child, action);
        return text(action_, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!isSelf(child)) return standard_->accDoDefaultAction(child);
        // Like a click with the mouse, it does nothing while the window takes no input (the About
        // message is open). Posted, so that a screen reader is not held up by what the click does;
        // as the click itself, not BM_CLICK, which may come to nothing while the window is not the
        // active one, as it is not while the screen reader has the keyboard.
        const HWND window = ::GetAncestor(button_, GA_ROOT);
        if (!::IsWindowEnabled(button_) || !::IsWindowEnabled(window)) return E_FAIL;
        const WPARAM click = MAKEWPARAM(::GetDlgCtrlID(button_), BN_CLICKED);
        return ::PostMessageW(window, WM_COMMAND, click, reinterpret_cast<LPARAM>(button_)) ? S_OK : E_FAIL;
    }

    // IAccessible: the system's object answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return standard_->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return standard_->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    HRESULT text(std::wstring_view value, BSTR* result) const
    {
        if (!result) return E_POINTER;
        *result = allocateString_(value.data(), static_cast<UINT>(value.size()));
        return *result ? S_OK : E_OUTOFMEMORY;
    }

    LONG references_ = 1;
    HWND button_;
    ComPtr<IAccessible> standard_;
    std::wstring name_;
    std::wstring action_;
    decltype(&::SysAllocStringLen) allocateString_;
};

} // namespace

ScreenReaderSupport::ScreenReaderSupport()
    : ole32_(systemLibrary(L"ole32.dll")), oleaut32_(systemLibrary(L"oleaut32.dll")), oleacc_(systemLibrary(L"oleacc.dll"))
{
    lookUp(ole32_, "CoInitializeEx", coInitializeEx_);
    lookUp(ole32_, "CoUninitialize", coUninitialize_);
    lookUp(oleaut32_, "SysAllocStringLen", sysAllocStringLen_);
    lookUp(oleacc_, "CreateStdAccessibleObject", createStdAccessibleObject_);
    lookUp(oleacc_, "LresultFromObject", lresultFromObject_);
    if (!coInitializeEx_ || !coUninitialize_) return;
    // The window's thread is a single-threaded apartment: calls from a screen reader arrive as
    // messages, which the message loop dispatches.
    entered_ = coInitializeEx_(nullptr, COINIT_APARTMENTTHREADED);
}

ScreenReaderSupport::~ScreenReaderSupport()
{
    // Disconnects the screen readers, which releases every object they held, before the libraries go.
    if (SUCCEEDED(entered_)) coUninitialize_();
}

LRESULT ScreenReaderSupport::answerFor(HWND button, WPARAM flags, std::wstring_view name, std::wstring_view action) const
{
    // COM may also have been entered before, as another kind of apartment: it serves all the same.
    const bool inCom = SUCCEEDED(entered_) || entered_ == RPC_E_CHANGED_MODE;
    if (!inCom || !sysAllocStringLen_ || !createStdAccessibleObject_ || !lresultFromObject_) return 0;
    ComPtr<IAccessible> standard;
    if (FAILED(createStdAccessibleObject_(button, OBJID_CLIENT, __uuidof(IAccessible), standard.putVoid()))) return 0;
    const ComPtr<IAccessible> object{
        std::make_unique<AccessibleButton>(button, std::move(standard), std::wstring{name}, std::wstring{action},
                                           sysAllocStringLen_)
            .release()};
    const LRESULT answer = lresultFromObject_(__uuidof(IAccessible), flags, object.get());
    return answer > 0 ? answer : 0;
}

} // namespace nimbora
