#include "app/win32/AccessibleControl.h"

#include <algorithm>
#include <cstddef>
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
    decltype(&::AccessibleObjectFromWindow) objectFromWindow = nullptr;

    bool ready() const {
        return createStandard && resultFromObject && allocateString && objectFromWindow;
    }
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
        functions.objectFromWindow = Find<decltype(&::AccessibleObjectFromWindow)>(
            L"oleacc.dll", "AccessibleObjectFromWindow");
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

// The client object of `window`, as the window answers for it.
HRESULT GiveObjectOf(HWND window, IDispatch** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    return LoadAccessibility().objectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                __uuidof(IDispatch),
                                                reinterpret_cast<void**>(object));
}

// The client object of `window` in `given`; nothing, which ends a walk, for no window.
HRESULT GiveObjectOf(HWND window, VARIANT* given) {
    if (given == nullptr)
        return E_POINTER;
    given->vt = VT_EMPTY;
    if (window == nullptr)
        return S_FALSE;
    IDispatch* object = nullptr;
    const HRESULT found = GiveObjectOf(window, &object);
    if (FAILED(found))
        return found;
    given->vt = VT_DISPATCH;
    given->pdispVal = object;
    return S_OK;
}

// The window at `index` in `windows`, or nullptr past either end.
HWND At(const std::vector<HWND>& windows, std::ptrdiff_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < windows.size()
               ? windows[static_cast<std::size_t>(index)]
               : nullptr;
}

// How far a step in `direction` goes along the order of reading: one on, one back, or nowhere.
int StepOf(long direction) {
    return direction == NAVDIR_NEXT ? 1 : direction == NAVDIR_PREVIOUS ? -1 : 0;
}

// A COM object is deleted by its own Release, never through a pointer to one of its interfaces,
// which have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The system's own object, with the name, the description, the value and the role of the control
// itself told anew, and its place in the tree: its parent, its children, listed (IEnumVARIANT, as
// AccessibleChildren asks) and numbered from 1, and the steps between them. Every other question
// is the system's object's to answer.
class AnnotatedAccessible final : public IAccessible, public IOleWindow, public IEnumVARIANT {
public:
    AnnotatedAccessible(IAccessible* standard, HWND control, AccessibleTexts texts,
                        AccessiblePlace place)
        : standard_(standard)
        , control_(control)
        , texts_(std::move(texts))
        , place_(std::move(place)) {}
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
        else if (id == __uuidof(IEnumVARIANT))
            *object = static_cast<IEnumVARIANT*>(this);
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

    // IAccessible: the place in the tree.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (place_.container == nullptr)
            return standard_->get_accParent(parent);
        return GiveObjectOf(place_.container, parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = static_cast<long>(place_.children.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        const HWND held = child.vt == VT_I4 ? At(place_.children, child.lVal - 1) : nullptr;
        if (held == nullptr) {
            if (object != nullptr)
                *object = nullptr;
            return E_INVALIDARG;
        }
        return GiveObjectOf(held, object);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        const std::vector<HWND>& children = place_.children;
        const int step = StepOf(direction);
        if (!IsSelf(start)) {
            // From a child by its number, to the one beside it.
            if (start.vt != VT_I4 || step == 0 || At(children, start.lVal - 1) == nullptr)
                return standard_->accNavigate(direction, start, end);
            return GiveObjectOf(At(children, start.lVal - 1 + step), end);
        }
        if (direction == NAVDIR_FIRSTCHILD)
            return GiveObjectOf(children.empty() ? nullptr : children.front(), end);
        if (direction == NAVDIR_LASTCHILD)
            return GiveObjectOf(children.empty() ? nullptr : children.back(), end);
        const std::vector<HWND>& siblings = place_.siblings;
        if (step == 0 || siblings.empty())
            return standard_->accNavigate(direction, start, end);
        const auto self = std::ranges::find(siblings, control_);
        return GiveObjectOf(
            self == siblings.end() ? nullptr : At(siblings, self - siblings.begin() + step), end);
    }

    // IEnumVARIANT: the children, in order.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* children, ULONG* given) override {
        if (children == nullptr || (given == nullptr && count != 1))
            return E_POINTER;
        ULONG made = 0;
        for (; made < count && next_ < place_.children.size(); ++made, ++next_) {
            if (const HRESULT found = GiveObjectOf(place_.children[next_], &children[made]);
                FAILED(found)) {
                for (ULONG child = 0; child < made; ++child) {
                    children[child].pdispVal->Release();
                    children[child].vt = VT_EMPTY;
                }
                return found;
            }
        }
        if (given != nullptr)
            *given = made;
        return made == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const std::size_t left = place_.children.size() - next_;
        next_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        if (copy == nullptr)
            return E_POINTER;
        *copy = nullptr;
        try {
            auto* clone = new AnnotatedAccessible(standard_, control_, texts_, place_);
            standard_->AddRef();
            clone->next_ = next_;
            *copy = static_cast<IEnumVARIANT*>(clone);
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // IAccessible: the rest, as the system answers it.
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
    AccessiblePlace place_;
    std::size_t next_ = 0; // the child that the list gives next
    ULONG references_ = 1;
};

#pragma GCC diagnostic pop

} // namespace

LRESULT AnswerAccessibleObject(HWND control, WPARAM wParam, AccessibleTexts texts,
                               AccessiblePlace place) {
    const Accessibility& accessibility = LoadAccessibility();
    IAccessible* standard = nullptr;
    if (!accessibility.ready() ||
        FAILED(accessibility.createStandard(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&standard))))
        return 0;
    auto* annotated =
        new AnnotatedAccessible(standard, control, std::move(texts), std::move(place));
    const LRESULT answer = accessibility.resultFromObject(__uuidof(IAccessible), wParam,
                                                          static_cast<IAccessible*>(annotated));
    // The answer holds a reference of its own; a failed answer is 0, or an error code below 0,
    // and leaves the system's own object to be given.
    annotated->Release();
    return answer > 0 ? answer : 0;
}

} // namespace quorvale
