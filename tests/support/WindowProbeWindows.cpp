// Reads from outside what another program shows, for the tests that drive Quorvale.exe under wine
// with X input: X tells a window's title and place but not the texts of a message box, and not
// where Windows thinks the window's frame is. Run in the same wine prefix as the program.
//
// Usage: window_probe texts TITLE      the title and the texts of the visible message box TITLE,
//                                      one a line
//        window_probe geometry TITLE   of the visible window TITLE that is not a dialog box, in
//                                      pixels: "screen W H", "outer L T W H" (the window with its
//                                      frame) and "client L T W H" (on the screen), one a line
//        window_probe accessible TITLE what a screen reader reads through Active Accessibility of
//                                      the visible window TITLE that is not a dialog box: its
//                                      client object and the tree below it, as AccessibleChildren
//                                      lists each object's children; one object a line, indented
//                                      by two spaces for each level below the window, with its
//                                      role, its name in quotes and its value
//        window_probe navigated TITLE  the same tree as accNavigate walks it, as a screen reader's
//                                      object navigation does: from each object to its first
//                                      child, and from each child to the next
// Ends with 1 when no such window is shown.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>
// After <windows.h>, which it needs.
#include <oleacc.h>

namespace {

constexpr UINT kAnswerWithin = 5000; // ms: a box answers at once; a program that is busy may not

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The dialog manager's class, which every message box has.
bool IsDialog(HWND window) {
    return ClassOf(window) == L"#32770";
}

// The title of a top-level window, which the system holds: a program that is busy need not answer.
std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    return title;
}

// The text of a control of another process, which only the control holds and is asked for.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithin,
                              &length) == 0)
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (::SendMessageTimeoutW(window, WM_GETTEXT, text.size(),
                              reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                              kAnswerWithin, &copied) == 0)
        return {};
    text.resize(copied);
    return text;
}

struct Search {
    std::wstring title;
    bool dialog = false;
    std::vector<HWND> found;
};

BOOL CALLBACK TakeIfWanted(HWND window, LPARAM searchAddress) {
    auto& search = *reinterpret_cast<Search*>(searchAddress);
    if (::IsWindowVisible(window) && IsDialog(window) == search.dialog &&
        TitleOf(window) == search.title)
        search.found.push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(const std::wstring& title, bool dialog) {
    Search search{title, dialog, {}};
    ::EnumWindows(TakeIfWanted, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK TakeChild(HWND child, LPARAM childrenAddress) {
    reinterpret_cast<std::vector<HWND>*>(childrenAddress)->push_back(child);
    return TRUE;
}

void Print(const std::wstring& text) {
    std::string bytes(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                                                     static_cast<int>(text.size()),
                                                                     nullptr, 0, nullptr, nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes += '\n';
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
}

// The box's title, then the text of each of its labels that has one, in the order of its
// children: the icon is a label without text.
int PrintTexts(const std::wstring& title) {
    const std::vector<HWND> boxes = TopLevelWindows(title, true);
    if (boxes.empty())
        return 1;
    std::vector<HWND> children;
    ::EnumChildWindows(boxes.front(), TakeChild, reinterpret_cast<LPARAM>(&children));
    Print(title);
    for (HWND child : children) {
        const std::wstring text = ClassOf(child) == L"Static" ? TextOf(child) : std::wstring();
        if (!text.empty())
            Print(text);
    }
    return 0;
}

std::wstring Geometry(int left, int top, int width, int height) {
    return std::to_wstring(left) + L' ' + std::to_wstring(top) + L' ' + std::to_wstring(width) +
           L' ' + std::to_wstring(height);
}

int PrintGeometry(const std::wstring& title) {
    const std::vector<HWND> windows = TopLevelWindows(title, false);
    if (windows.empty())
        return 1;
    HWND window = windows.front();
    RECT outer{};
    RECT client{};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    POINT clientOrigin{0, 0};
    ::ClientToScreen(window, &clientOrigin);
    Print(L"screen " + std::to_wstring(::GetSystemMetrics(SM_CXSCREEN)) + L' ' +
          std::to_wstring(::GetSystemMetrics(SM_CYSCREEN)));
    Print(L"outer " +
          Geometry(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top));
    Print(L"client " + Geometry(clientOrigin.x, clientOrigin.y, client.right, client.bottom));
    return 0;
}

std::wstring Taken(BSTR text) {
    std::wstring taken = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : L"";
    ::SysFreeString(text);
    return taken;
}

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using Object = std::unique_ptr<IAccessible, Releaser>;

// An object of the tree: a full object, or an element of it that only it tells of.
struct Place {
    Object object;
    long child = CHILDID_SELF;
};

VARIANT ChildId(long id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// The place that `given` names from `container`, taken from it; none for nothing.
std::optional<Place> Taken(VARIANT& given, IAccessible& container) {
    if (given.vt == VT_I4) {
        container.AddRef();
        return Place{Object(&container), given.lVal};
    }
    IAccessible* object = nullptr;
    if (given.vt == VT_DISPATCH && given.pdispVal != nullptr)
        given.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
    ::VariantClear(&given);
    if (object == nullptr)
        return std::nullopt;
    return Place{Object(object)};
}

// A screen reader reads a child window through its client object rather than the object of the
// window around it, which holds only the parts of its frame: so does the probe, where an object
// tells that it is a window, or, as wine's object of a window does, tells no role.
Place ThroughClient(Place place) {
    VARIANT role{};
    HWND window = nullptr;
    IAccessible* client = nullptr;
    if (place.child != CHILDID_SELF ||
        (SUCCEEDED(place.object->get_accRole(ChildId(CHILDID_SELF), &role)) && role.vt == VT_I4 &&
         role.lVal != ROLE_SYSTEM_WINDOW) ||
        FAILED(::WindowFromAccessibleObject(place.object.get(), &window)) || window == nullptr ||
        FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                            __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&client))))
        return place;
    return Place{Object(client)};
}

// The role, the name and the value of the place as its object tells them.
std::wstring Told(const Place& place) {
    const VARIANT self = ChildId(place.child);
    VARIANT role{};
    wchar_t roleText[64] = L"(no role)";
    if (SUCCEEDED(place.object->get_accRole(self, &role)) && role.vt == VT_I4)
        ::GetRoleTextW(static_cast<DWORD>(role.lVal), roleText,
                       static_cast<UINT>(std::size(roleText)));
    BSTR name = nullptr;
    BSTR value = nullptr;
    place.object->get_accName(self, &name);
    place.object->get_accValue(self, &value);
    std::wstring line = std::wstring(roleText) + L" '" + Taken(name) + L"'";
    if (const std::wstring told = Taken(value); !told.empty())
        line += L' ' + told;
    return line;
}

// Bounds on a walk, so that a tree that goes round in a circle ends: far more than any window of
// ours holds.
constexpr std::size_t kMostChildren = 200;
constexpr int kDeepest = 8;

// The children of the place as AccessibleChildren lists them.
std::vector<Place> ListedChildren(const Place& place) {
    long count = 0;
    if (place.child != CHILDID_SELF || FAILED(place.object->get_accChildCount(&count)) ||
        count <= 0)
        return {};
    std::vector<VARIANT> children(std::min(static_cast<std::size_t>(count), kMostChildren));
    long given = 0;
    if (FAILED(::AccessibleChildren(place.object.get(), 0, static_cast<long>(children.size()),
                                    children.data(), &given)))
        return {};
    std::vector<Place> found;
    for (long index = 0; index < given; ++index) {
        if (auto child = Taken(children[static_cast<std::size_t>(index)], *place.object))
            found.push_back(ThroughClient(std::move(*child)));
    }
    return found;
}

std::optional<Place> Navigated(const Place& from, long direction) {
    VARIANT end{};
    if (FAILED(from.object->accNavigate(direction, ChildId(from.child), &end)))
        return std::nullopt;
    return Taken(end, *from.object);
}

// The children of the place as accNavigate walks them: its first child, then the next of each.
std::vector<Place> NavigatedChildren(const Place& place) {
    std::vector<Place> found;
    if (place.child != CHILDID_SELF)
        return found;
    for (std::optional<Place> child = Navigated(place, NAVDIR_FIRSTCHILD);
         child && found.size() < kMostChildren; child = Navigated(found.back(), NAVDIR_NEXT))
        found.push_back(ThroughClient(std::move(*child)));
    return found;
}

using Walk = std::vector<Place> (*)(const Place&);

void PrintTree(const Place& place, Walk walk, int depth = 0) {
    Print(std::wstring(static_cast<std::size_t>(depth) * 2, L' ') + Told(place));
    if (depth < kDeepest) {
        for (const Place& child : walk(place))
            PrintTree(child, walk, depth + 1);
    }
}

int PrintAccessible(const std::wstring& title, Walk walk) {
    const std::vector<HWND> windows = TopLevelWindows(title, false);
    if (windows.empty())
        return 1;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* client = nullptr;
    if (SUCCEEDED(::AccessibleObjectFromWindow(windows.front(), static_cast<DWORD>(OBJID_CLIENT),
                                               __uuidof(IAccessible),
                                               reinterpret_cast<void**>(&client))))
        PrintTree(Place{Object(client)}, walk);
    else
        Print(L"(no accessible object)");
    ::CoUninitialize();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    // Places in pixels of the screen, as the program itself, being aware of the DPI, sees them.
    ::SetProcessDPIAware();
    const std::wstring command = argc == 3 ? argv[1] : L"";
    if (command == L"texts")
        return PrintTexts(argv[2]);
    if (command == L"geometry")
        return PrintGeometry(argv[2]);
    if (command == L"accessible")
        return PrintAccessible(argv[2], ListedChildren);
    if (command == L"navigated")
        return PrintAccessible(argv[2], NavigatedChildren);
    Print(L"usage: window_probe texts|geometry|accessible|navigated TITLE");
    return 2;
}
