#include "app/win32/MessageBoxes.h"

#include "app/win32/Form1.h"
#include "store/TransferSlot.h"
#include "tests/win32/Form1TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::TextOf;

// What a real message box showed, read from inside it once it is active.
struct SeenBox {
    std::wstring title;
    bool ownerDisabled = false;
    bool owned = false;
    std::vector<std::wstring> buttons; // OK, Cancel: the texts of those there
    LRESULT defaultButton = 0;
    // Whether a key or a click of the mouse waited for the thread as the box became active, for
    // the box's own loop to take.
    bool inputWaiting = false;
};

// Watches this thread for the next message box to become active, reads it, then hands it
// `answer`: posted to the box, so that its own loop takes it as a click or a close would come.
class BoxWatch {
public:
    BoxWatch(HWND owner, std::function<void(HWND)> answer)
        : owner_(owner)
        , answer_(std::move(answer))
        , hook_(::SetWindowsHookExW(WH_CBT, Watch, nullptr, ::GetCurrentThreadId())) {
        current_ = this;
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    ~BoxWatch() {
        ::UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }

    SeenBox seen;
    bool active = false;

private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
        BoxWatch* watch = current_;
        if (code == HCBT_ACTIVATE && watch != nullptr && !watch->active) {
            watch->active = true;
            watch->read(reinterpret_cast<HWND>(wParam));
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void read(HWND box) {
        seen.title = TextOf(box);
        seen.owned = ::GetWindow(box, GW_OWNER) == owner_;
        seen.ownerDisabled = !::IsWindowEnabled(owner_);
        for (const int id : {IDOK, IDCANCEL}) {
            if (const HWND button = ::GetDlgItem(box, id))
                seen.buttons.push_back(TextOf(button));
        }
        seen.defaultButton = LOWORD(::SendMessageW(box, DM_GETDEFID, 0, 0));
        MSG waiting{};
        seen.inputWaiting =
            ::PeekMessageW(&waiting, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
            ::PeekMessageW(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
        answer_(box);
    }

    static inline BoxWatch* current_ = nullptr;
    HWND owner_;
    std::function<void(HWND)> answer_;
    HHOOK hook_;
};

// The real window, shown, with the real boxes.
struct RealBoxes {
    RealBoxes() {
        form.show(SW_SHOWNORMAL);
        ::SetForegroundWindow(form.handle());
    }

    test::GameFolder folder;
    MessageBoxes boxes;
    PlatformSystem system;
    Form1 form{boxes, system};
};

const Box kQuestion{BoxKind::Question, kMissingFolderTitle, kMissingFolderPrompt};

void Close(HWND box) {
    ::PostMessageW(box, WM_CLOSE, 0, 0);
}

void ClickOk(HWND box) {
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
}

TEST(MessageBoxesTest, questionIsModalOverTheWindowWithOkTheDefaultAndCancel) {
    RealBoxes real;
    BoxWatch watch(real.form.handle(), ClickOk);

    EXPECT_EQ(real.form.showBox(kQuestion), Answer::Ok);

    ASSERT_TRUE(watch.active);
    EXPECT_EQ(watch.seen.title, L"Error Reading Disk");
    EXPECT_TRUE(watch.seen.owned);
    EXPECT_TRUE(watch.seen.ownerDisabled);
    EXPECT_EQ(watch.seen.buttons, (std::vector<std::wstring>{L"OK", L"Cancel"}));
    EXPECT_EQ(watch.seen.defaultButton, IDOK);
    EXPECT_TRUE(::IsWindowEnabled(real.form.handle()));
}

TEST(MessageBoxesTest, closingTheQuestionAnswersCancel) {
    RealBoxes real;
    const BoxWatch watch(real.form.handle(), Close);

    EXPECT_EQ(real.form.showBox(kQuestion), Answer::Cancel);
    EXPECT_TRUE(watch.active);
}

TEST(MessageBoxesTest, reportAndFailureAreBoxesWithOkAloneTitledQuorvale) {
    RealBoxes real;
    for (const BoxKind kind : {BoxKind::Report, BoxKind::Failure}) {
        const BoxWatch watch(real.form.handle(), Close);
        real.form.showBox({kind, kProgramTitle, "Some files of Character 1 were not saved"});
        ASSERT_TRUE(watch.active);
        EXPECT_EQ(watch.seen.title, L"Quorvale");
        EXPECT_TRUE(watch.seen.owned);
        EXPECT_EQ(watch.seen.buttons, std::vector<std::wstring>{L"OK"});
    }
}

// Types `key` during the first pause of a transfer, into the control with the focus, where it
// waits while the transfer runs on without looking at its messages.
class KeyTypedInAPause : public PlatformSystem {
public:
    explicit KeyTypedInAPause(WORD key)
        : key_(key) {}

    void pause() override {
        if (!typed_) {
            typed_ = true;
            const auto scanCode = static_cast<LPARAM>(::MapVirtualKeyW(key_, MAPVK_VK_TO_VSC));
            ::PostMessageW(::GetFocus(), WM_KEYDOWN, key_, 1 | scanCode << 16);
            ::PostMessageW(::GetFocus(), WM_KEYUP, key_,
                           1 | scanCode << 16 | LPARAM{1} << 30 | LPARAM{1} << 31);
        }
        PlatformSystem::pause();
    }

private:
    WORD key_;
    bool typed_ = false;
};

// Return or Space typed while a Restore runs would be the report's OK as soon as it opened, and
// the player would never read which files were not restored: what waited is not the box's.
TEST(MessageBoxesTest, keysTypedDuringATransferDoNotAnswerItsReport) {
    for (const WORD key : {WORD{VK_RETURN}, WORD{VK_SPACE}}) {
        SCOPED_TRACE(key == VK_RETURN ? "Return" : "Space");
        const test::GameFolder folder;
        fs::create_directory(BackupFolder());
        MessageBoxes boxes;
        KeyTypedInAPause system(key);
        Form1 form(boxes, system);
        form.show(SW_SHOWNORMAL);
        ::SetForegroundWindow(form.handle());
        const BoxWatch watch(form.handle(), ClickOk);

        ::SendMessageW(form.control("Command4"), BM_CLICK, 0, 0);

        ASSERT_TRUE(watch.active);
        EXPECT_EQ(watch.seen.title, L"Quorvale");
        EXPECT_FALSE(watch.seen.inputWaiting);
    }
}

} // namespace
} // namespace quorvale
