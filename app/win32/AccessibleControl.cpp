#include "app/win32/AccessibleControl.h"

#include <oleacc.h>
#include <utility>

namespace quorvale {
namespace {

// The functions of Active Accessibility and COM that the answer needs, taken from the system's own
// folder the first time an assistive program asks, so that a window no such program reads loads
// none of their libraries, in memory or in start-up.
struct Accessibility {
    decltype(&::CreateStdAccessibleObject) createStandard = nullptr;
    decltype(&::LresultFromObject) resultFromObject = nullptr;
    decltype(&::SysAllocStringLen) allocateString = nullptr;

    bool ready() const { return createStandard && resultFromObject && allocateString; }
};

template <typename Function>
Function Find(const wchar_t* library, const char* name) {
    const HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// COM carries the objects to the reader, in the single-threaded apartment that a window's thread
// is: entered once, for the program's life. A thread already in another kind of apartment serves
// as well.
bool EnterApartment() {
    const auto enter = Find<decltype(&::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    if (enter == nullptr)
        return false;
    const HRESULT entered = enter(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(entered) || entered == RPC_E_CHANGED_MODE;
}

const Accessibility& LoadAccessibility() {
    static const Accessibility loaded = [] {
        Accessibility functions;
        if (!EnterApartment())
            return functions;
        functions.createStandard = Find<decltype(&::CreateStdAccessibleObject)>(
            L"oleacc.dll", "CreateStdAccessibleObject");
        functions.resultFromObject =
            Find<decltype(&::LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
        functions.allocateString =
            Find<decltype(&::SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
        return functions;
    }();
    return loaded;
}

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Gives `text` as a new BSTR, which the caller frees.
HRESULT Give(const std::wstring& text, BSTR* given) {
    if (given == nullptr)
        return E_POINTER;
    *given = LoadAccessibility().allocateString(text.data(), static_cast<UINT>(text.size()));
    return *given != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A COM object is deleted by its own Release, never through a pointer to one of its interfaces,
// which have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The system's own object, with the name, the description, the value and the role of the control
// itself told anew.
// Every other question is the system's object's to answer.
class AnnotatedAccessible final : public IAccessible, public IOleWindow {
public:
    AnnotatedAccessible(IAccessible* standard, HWND control, AccessibleTexts texts)
        : standard_(standard)
        , control_(control)
        , texts_(std::move(texts)) {}
    AnnotatedAccessible(const AnnotatedAccessible&) = delete;
    AnnotatedAccessible& operator=(const AnnotatedAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else if (id == __uuidof(IOleWindow))
            *object = static_cast<IOleWindow*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr)
            return E_POINTER;
        *window = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL /*enter*/) override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                                 argumentError);
    }

    // IAccessible: what is told anew.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (IsSelf(child) && !texts_.name.empty())
            return Give(texts_.name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (IsSelf(child) && texts_.description) {
            try {
                if (const std::wstring text = texts_.description(); !text.empty())
                    return Give(text, description);
            } catch (...) {
                return E_FAIL;
            }
        }
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (IsSelf(child) && texts_.value) {
            try {
                return Give(texts_.value(), value);
            } catch (...) {
                return E_FAIL;
            }
        }
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child) || texts_.role == 0)
            return standard_->get_accRole(child, role);
        if (role == nullptr)
            return E_POINTER;
        role->vt = VT_I4;
        role->lVal = texts_.role;
        return S_OK;
    }

    // IAccessible: the rest, as the system answers it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override {
        return standard_->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~AnnotatedAccessible() { standard_->Release(); }

    IAccessible* standard_;
    HWND control_;
    AccessibleTexts texts_;
    ULONG references_ = 1;
};

#pragma GCC diagnostic pop

} // namespace

LRESULT AnswerAccessibleObject(HWND control, WPARAM wParam, AccessibleTexts texts) {
    const Accessibility& accessibility = LoadAccessibility();
    IAccessible* standard = nullptr;
    if (!accessibility.ready() ||
        FAILED(accessibility.createStandard(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&standard))))
        return 0;
    auto* annotated = new AnnotatedAccessible(standard, control, std::move(texts));
    const LRESULT answer = accessibility.resultFromObject(__uuidof(IAccessible), wParam,
                                                          static_cast<IAccessible*>(annotated));
    // The answer holds a reference of its own; a failed answer is 0, or an error code below 0,
    // and leaves the system's own object to be given.
    annotated->Release();
    return answer > 0 ? answer : 0;
}

} // namespace quorvale
