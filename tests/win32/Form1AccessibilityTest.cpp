// What a screen reader is told of the window's controls beyond the buttons' names and hints: the
// bar named and at its value, the slot panel a grouping and its dividing line a separator, and the
// tree of the window in reading order, by every way a reader walks it, in this program and from
// another.
#include "app/Form1Controls.h"
#include "app/Form1Layout.h"
#include "platform/TextWindows.h"
#include "store/WindowSide.h"
#include "tests/support/ThisProgramWindows.h"
#include "tests/support/WindowModel.h"
#include "tests/win32/Form1TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <oleacc.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using Object = test::AccessibleObject;
using test::ClientObjectOf;
using test::DesignerNameOf;
using test::NamesOf;
using test::ReadAccessibly;
using test::Releaser;
using test::ThisProgram;
using test::WindowUnderTest;

// Windows' own object for a bar tells its value, but names it by the label before it, here the
// contact address; wine's tells neither.
TEST(Form1AccessibilityTest, theBarIsNamedAndTellsItsValueInPercent) {
    const WindowUnderTest window;
    const HWND bar = window.control("ProgressBar1");
    EXPECT_EQ(ReadAccessibly(bar).name, L"Progress");
    EXPECT_EQ(ReadAccessibly(bar).value, L"0%");

    window.form->showProgress(75.0F);

    EXPECT_EQ(ReadAccessibly(bar).value, L"75%");
}

// The accessible object of `given`, which it takes over.
Object Taken(IDispatch* given) {
    IAccessible* object = nullptr;
    if (given != nullptr) {
        given->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
        given->Release();
    }
    return Object(object);
}

// The object that `given` holds, taken from it; none for a child that only its container tells
// of, or for nothing.
Object Taken(VARIANT& given) {
    if (given.vt == VT_DISPATCH)
        return Taken(std::exchange(given.pdispVal, nullptr));
    ::VariantClear(&given);
    return nullptr;
}

VARIANT ChildId(long id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

Object Navigated(IAccessible& from, long direction, long start = CHILDID_SELF) {
    VARIANT end{};
    from.accNavigate(direction, ChildId(start), &end);
    return Taken(end);
}

HWND WindowOf(IAccessible* object) {
    HWND window = nullptr;
    if (object != nullptr)
        ::WindowFromAccessibleObject(object, &window);
    return window;
}

long ChildCountOf(IAccessible& container) {
    long count = 0;
    container.get_accChildCount(&count);
    return count;
}

// Bounds a walk, so that one that goes round in a circle ends.
constexpr long kMostChildren = 40;

// The windows of the children of `container` as AccessibleChildren lists them at once.
std::vector<HWND> Listed(IAccessible& container) {
    std::vector<VARIANT> children(static_cast<std::size_t>(ChildCountOf(container)));
    long given = 0;
    ::AccessibleChildren(&container, 0, static_cast<long>(children.size()), children.data(),
                         &given);
    std::vector<HWND> windows;
    for (long child = 0; child < given; ++child)
        windows.push_back(WindowOf(Taken(children[static_cast<std::size_t>(child)]).get()));
    return windows;
}

// ... as their list gives them one by one: the first from the list itself, the rest from a copy
// of it, which goes on from there.
std::vector<HWND> ListedOneByOne(IAccessible& container) {
    std::vector<HWND> windows;
    IEnumVARIANT* list = nullptr;
    if (FAILED(container.QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(&list))))
        return windows;
    const std::unique_ptr<IEnumVARIANT, Releaser> ownedList(list);
    IEnumVARIANT* copy = nullptr;
    VARIANT child{};
    if (list->Reset() != S_OK || list->Next(1, &child, nullptr) != S_OK ||
        FAILED(list->Clone(&copy)))
        return windows;
    const std::unique_ptr<IEnumVARIANT, Releaser> ownedCopy(copy);
    do
        windows.push_back(WindowOf(Taken(child).get()));
    while (std::ssize(windows) < kMostChildren && copy->Next(1, &child, nullptr) == S_OK);
    return windows;
}

// ... as get_accChild gives them by their numbers.
std::vector<HWND> Numbered(IAccessible& container) {
    std::vector<HWND> windows;
    for (long id = 1; id <= ChildCountOf(container); ++id) {
        IDispatch* child = nullptr;
        container.get_accChild(ChildId(id), &child);
        windows.push_back(WindowOf(Taken(child).get()));
    }
    return windows;
}

// ... as accNavigate walks them from the first child to the next of each, or from the last to
// the previous of each, given in the order of the walk.
std::vector<HWND> Walked(IAccessible& container, long first, long step) {
    std::vector<HWND> windows;
    for (Object child = Navigated(container, first); child && std::ssize(windows) < kMostChildren;
         child = Navigated(*child, step))
        windows.push_back(WindowOf(child.get()));
    return windows;
}

// ... as accNavigate walks them through the container, from its first child on from each child's
// number to the next.
std::vector<HWND> NavigatedByNumber(IAccessible& container) {
    std::vector<HWND> windows;
    if (const Object first = Navigated(container, NAVDIR_FIRSTCHILD))
        windows.push_back(WindowOf(first.get()));
    for (long id = 1; std::ssize(windows) == id && id < kMostChildren; ++id) {
        if (const Object next = Navigated(container, NAVDIR_NEXT, id))
            windows.push_back(WindowOf(next.get()));
    }
    return windows;
}

// The windows of the children of `container`, by each way a screen reader walks them.
std::vector<std::pair<const char*, std::vector<HWND>>> ChildrenByEachWay(IAccessible& container) {
    std::vector<HWND> backwards = Walked(container, NAVDIR_LASTCHILD, NAVDIR_PREVIOUS);
    std::ranges::reverse(backwards);
    return {{"listed", Listed(container)},
            {"listed one by one, and copied", ListedOneByOne(container)},
            {"by number", Numbered(container)},
            {"first to next", Walked(container, NAVDIR_FIRSTCHILD, NAVDIR_NEXT)},
            {"last to previous, reversed", backwards},
            {"next of each number", NavigatedByNumber(container)}};
}

// The designer name of each window, the window's own for the window itself.
std::vector<std::string> NamesOf(const WindowUnderTest& window, const std::vector<HWND>& windows) {
    std::vector<std::string> names;
    names.reserve(windows.size());
    for (HWND found : windows)
        names.push_back(found == window.form->handle() ? kForm1Name
                                                       : DesignerNameOf(*window.form, found));
    return names;
}

// Windows' own object for a window lists its child windows in the order they stack, which puts
// every button above every label, and gives a frame none, since each control is a child window
// of the window itself. A screen reader walks the window and the slot panel as a sighted player
// reads them, row by row, as the Qt window tells them: by each way it walks, the controls come in
// the window model's reading order, and each tells the one that holds it as its parent.
TEST(Form1AccessibilityTest, theWindowAndItsSlotPanelAreWalkedInReadingOrder) {
    const WindowUnderTest window;
    for (const char* container : {kForm1Name, "Frame1"}) {
        SCOPED_TRACE(container);
        const HWND handle = std::string_view(container) == kForm1Name ? window.form->handle()
                                                                      : window.control(container);
        const Object object = ClientObjectOf(handle);
        const std::vector<std::string> expected = NamesOf(ReadingOrder(container));
        const auto ways = ChildrenByEachWay(*object);
        for (const auto& [way, children] : ways)
            EXPECT_EQ(NamesOf(window, children), expected) << way;

        std::vector<HWND> parents;
        for (const std::string& child : expected) {
            IDispatch* parent = nullptr;
            ClientObjectOf(window.control(child.c_str()))->get_accParent(&parent);
            parents.push_back(WindowOf(Taken(parent).get()));
        }
        EXPECT_EQ(NamesOf(window, parents), std::vector<std::string>(expected.size(), container));
    }
}

// A line of the probe's tree without the role and the value: its indent and the name in quotes.
std::wstring IndentAndName(const std::wstring& line) {
    const std::size_t indent = line.find_first_not_of(L' ');
    const std::size_t opening = line.find(L'\'');
    const std::size_t closing = line.rfind(L'\'');
    if (indent == std::wstring::npos || opening == closing)
        return line;
    return line.substr(0, indent) + line.substr(opening + 1, closing - opening - 1);
}

// The lines that the window probe, run as a program of its own as a screen reader is, prints of
// the window in `mode`, while the window answers it.
std::vector<std::wstring> ProbeLines(const WindowUnderTest& window, const std::wstring& mode) {
    const fs::path output = fs::current_path() / L"probe.txt";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    std::wstring command = L'"' + (ThisProgram().parent_path() / L"window_probe.exe").wstring() +
                           L"\" " + mode + L" " + Widen(kProgramTitle);
    PROCESS_INFORMATION probe{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &probe);
    ::CloseHandle(file);
    if (!started)
        throw std::runtime_error("the probe did not start");
    ::CloseHandle(probe.hThread);
    // Its questions come to this thread as messages, handled until it ends; the bound only ends
    // a probe that hangs.
    const ULONGLONG giveUp = ::GetTickCount64() + 120'000;
    for (ULONGLONG now = ::GetTickCount64(); now < giveUp; now = ::GetTickCount64()) {
        if (::MsgWaitForMultipleObjects(1, &probe.hProcess, FALSE, static_cast<DWORD>(giveUp - now),
                                        QS_ALLINPUT) != WAIT_OBJECT_0 + 1)
            break;
        window.processMessages();
    }
    ::TerminateProcess(probe.hProcess, 1);
    ::CloseHandle(probe.hProcess);

    std::ifstream read(output, std::ios::binary);
    std::vector<std::wstring> lines;
    for (std::string line; std::getline(read, line);)
        lines.push_back(Widen(line));
    return lines;
}

// The tree below `container` as the window model orders it, each control named as its object
// tells it in this process, indented as the probe indents it.
void AddTree(const WindowUnderTest& window, std::string_view container, std::size_t depth,
             std::vector<std::wstring>& lines) {
    for (std::size_t row : ReadingOrder(container)) {
        const ControlLayout& control = Form1Layout()[row];
        lines.push_back(std::wstring(depth * 2, L' ') +
                        ReadAccessibly(window.control(control.name)).name);
        AddTree(window, control.name, depth + 1, lines);
    }
}

// A screen reader is a program of its own: the objects reach it through COM. It reads the same
// tree, in reading order, whether it lists each object's children or navigates from the first
// child to the next.
TEST(Form1AccessibilityTest, aScreenReaderInAnotherProgramWalksTheTreeInReadingOrder) {
    const WindowUnderTest window;
    std::vector<std::wstring> expected;
    AddTree(window, kForm1Name, 1, expected);
    for (const wchar_t* mode : {L"accessible", L"navigated"}) {
        SCOPED_TRACE(Narrow(mode));
        std::vector<std::wstring> walked;
        for (const std::wstring& line : ProbeLines(window, mode))
            walked.push_back(IndentAndName(line));
        ASSERT_FALSE(walked.empty());
        // The window's own line, then the tree below it.
        walked.erase(walked.begin());
        EXPECT_EQ(walked, expected);
    }
}

TEST(Form1AccessibilityTest, theSlotPanelIsAGroupingAndItsDividingLineASeparator) {
    const WindowUnderTest window;
    EXPECT_EQ(ReadAccessibly(window.control("Frame1")).role, ROLE_SYSTEM_GROUPING);
    EXPECT_EQ(ReadAccessibly(window.control("Frame2")).role, ROLE_SYSTEM_SEPARATOR);
}

} // namespace
} // namespace quorvale
