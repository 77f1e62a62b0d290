// What the window tells beyond its captions: each slot button's name as a screen reader reads it,
// and when each slot was saved, in the tooltip of its Restore button and in that button's
// accessible description.
#include "app/Form1Controls.h"
#include "app/Form1Layout.h"
#include "app/win32/DateTime.h"
#include "platform/FileTimesWindows.h"
#include "platform/TextWindows.h"
#include "store/CharacterSlot.h"
#include "tests/win32/Form1TestSupport.h"

#include <commctrl.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadAccessibly;
using test::WindowUnderTest;

std::wstring WithoutAccessKeyMark(std::string_view caption) {
    std::wstring text = Widen(std::string(caption));
    std::erase(text, L'&');
    return text;
}

// The designer name of the slot's button for `caption`, "Save" or "Restore".
std::string ButtonOf(int slot, std::string_view caption) {
    for (const ControlLayout& control : Form1Layout()) {
        if (control.slot == slot && std::string_view(control.caption) == caption)
            return control.name;
    }
    throw std::runtime_error("no such button");
}

struct TooltipSearch {
    HWND form;
    HWND found = nullptr;
};

// A plain function, since a lambda does not convert to the callback's calling convention on
// 32-bit Windows.
BOOL CALLBACK FindTooltip(HWND window, LPARAM address) {
    auto& wanted = *reinterpret_cast<TooltipSearch*>(address);
    if (::GetWindow(window, GW_OWNER) == wanted.form && test::ClassOf(window) == TOOLTIPS_CLASSW)
        wanted.found = window;
    return wanted.found == nullptr;
}

// The window's tooltip control, which the window owns.
HWND TooltipOf(HWND form) {
    TooltipSearch search{form};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Rests the pointer on the middle of `control`, as the mouse would, and handles the window's
// messages until its tooltip shows (or, if it never does, for ten seconds); gives what it shows.
std::wstring TooltipShownFor(const WindowUnderTest& window, HWND control) {
    const HWND tooltip = TooltipOf(window.form->handle());
    if (tooltip == nullptr)
        throw std::runtime_error("the window has no tooltip");
    RECT place{};
    ::GetWindowRect(control, &place);
    POINT middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    ::SetCursorPos(middle.x, middle.y);
    ::ScreenToClient(control, &middle);
    ::PostMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(middle.x, middle.y));
    for (int wait = 0; wait < 200 && !::IsWindowVisible(tooltip); ++wait) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        window.processMessages();
    }
    return ::IsWindowVisible(tooltip) ? test::TextOf(tooltip) : L"(no tooltip shown)";
}

// A local time of the player's, as the file system keeps it.
FileTime LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    const SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
    SYSTEMTIME universal{};
    FILETIME time{};
    ::TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal);
    ::SystemTimeToFileTime(&universal, &time);
    return FromFiletime(time);
}

void WriteBackups(int slot, FileTime written) {
    fs::create_directories(BackupFolder());
    for (const SlotFile& file : SlotFileSet(CharacterSlot(slot)).files()) {
        test::WriteFile(file.backupName, "backup");
        const FILETIME time = ToFiletime(written);
        const HANDLE handle =
            ::CreateFileW(WidePath(file.backupName).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ::SetFileTime(handle, nullptr, nullptr, &time);
        ::CloseHandle(handle);
    }
}

// Wine names a button by its caption alone, so the twenty slot buttons would all be "Save" or
// "Restore" to a screen reader: each says its slot.
TEST(Form1HintTest, aScreenReaderReadsEachButtonsNameWithItsSlot) {
    const WindowUnderTest window;
    EXPECT_EQ(ReadAccessibly(window.control(ButtonOf(3, "Save").c_str())).name,
              L"Save Character 3");
    EXPECT_EQ(ReadAccessibly(window.control(ButtonOf(10, "Restore").c_str())).name,
              L"Restore Character 10");
    for (const ControlLayout& control : Form1Layout()) {
        if (control.kind != ControlKind::Button)
            continue;
        SCOPED_TRACE(control.name);
        const std::string name = AccessibleName(control);
        EXPECT_EQ(ReadAccessibly(window.control(control.name)).name,
                  name.empty() ? WithoutAccessKeyMark(control.caption) : Widen(name));
    }
}

// Resting the pointer on a Restore button tells when its slot was saved, in the system's short
// date and its time without seconds, local time; and a slot with no backup says so. A screen
// reader, which sees no tooltip, reads the same in the button's description; a Save button has
// none.
TEST(Form1HintTest, restoreButtonsTellWhenTheirSlotWasSaved) {
    const FileTime saved = LocalTime(2026, 12, 20, 10, 31, 45);
    const std::wstring savedText = L"Saved " + Widen(SystemDateTime(saved));
    EXPECT_NE(savedText.find(L"2026"), std::wstring::npos) << Narrow(savedText);
    EXPECT_NE(savedText.find(L"10:31"), std::wstring::npos) << Narrow(savedText);
    EXPECT_EQ(savedText.find(L"10:31:45"), std::wstring::npos) << Narrow(savedText);
    struct Case {
        int slot;
        bool backedUp;
        std::wstring told;
    };
    for (const Case& slot : {Case{3, true, savedText}, Case{4, false, L"No backup yet"}}) {
        SCOPED_TRACE(slot.slot);
        const WindowUnderTest window;
        if (slot.backedUp)
            WriteBackups(slot.slot, saved);
        WriteBackups(slot.slot + 5, LocalTime(2025, 1, 2, 3, 4, 5)); // another slot's
        const HWND restore = window.control(ButtonOf(slot.slot, "Restore").c_str());

        EXPECT_EQ(TooltipShownFor(window, restore), slot.told);
        EXPECT_EQ(ReadAccessibly(restore).description, slot.told);
        EXPECT_EQ(ReadAccessibly(window.control(ButtonOf(slot.slot, "Save").c_str())).description,
                  L"");
    }
}

// Nothing is kept: a Save made while the window is open is told at the next look.
TEST(Form1HintTest, aRestoreButtonsHintIsReadWhenShown) {
    const WindowUnderTest window;
    test::WriteGameFiles();
    fs::create_directory(BackupFolder());
    const HWND restore = window.control(ButtonOf(2, "Restore").c_str());
    EXPECT_EQ(ReadAccessibly(restore).description, L"No backup yet");

    window.click(ButtonOf(2, "Save").c_str());

    window.recording().timesRead.clear();
    const std::wstring told = ReadAccessibly(restore).description;
    EXPECT_TRUE(told.starts_with(L"Saved ")) << Narrow(told);
    // Read through the system the window was given, not around it.
    EXPECT_FALSE(window.recording().timesRead.empty());
    EXPECT_EQ(TooltipShownFor(window, restore), told);
}

} // namespace
} // namespace quorvale
