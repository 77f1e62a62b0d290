#include "app/Form1Layout.h"
#include "app/FormClick.h"
#include "tests/support/WindowModel.h"
#include "tests/win32/Form1TestSupport.h"

#include <commctrl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::GameFolderFiles;
using test::RecordingSystem;
using test::Snapshot;
using test::WindowUnderTest;
using Files = std::map<std::string, std::string>;

const UINT kQuestionStyle = MB_OKCANCEL | MB_ICONHAND;

void ExpectQuestion(const MessageBoxContent& box) {
    EXPECT_EQ(box.style, 17U);
    EXPECT_EQ(box.style, kQuestionStyle);
    EXPECT_EQ(box.title, L"Error Reading Disk");
    EXPECT_EQ(box.text, L"The Quorvale Directory was not found in your UO directory, press OK "
                        L"to create it.");
}

void ExpectFailureReport(const MessageBoxContent& box, const std::wstring& textStart) {
    EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONHAND | MB_OK));
    EXPECT_EQ(box.title, L"Quorvale");
    EXPECT_TRUE(box.text.starts_with(textStart)) << std::string(box.text.begin(), box.text.end());
}

int Position(HWND bar) {
    return static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
}

// The colours of the middle row of the bar's inside as painted on the screen.
std::vector<COLORREF> PaintedRow(HWND bar) {
    RECT inside{};
    ::GetClientRect(bar, &inside);
    const HDC context = ::GetDC(bar);
    std::vector<COLORREF> row;
    row.reserve(static_cast<std::size_t>(inside.right));
    for (int x = 0; x < inside.right; ++x)
        row.push_back(::GetPixel(context, x, inside.bottom / 2));
    ::ReleaseDC(bar, context);
    return row;
}

// How far the bar's fill reaches as painted, in percent of its inside: the last column that
// differs from the empty bar's.
int PaintedPercent(HWND bar, const std::vector<COLORREF>& empty) {
    const std::vector<COLORREF> row = PaintedRow(bar);
    std::size_t filled = 0;
    for (std::size_t x = 0; x < row.size() && x < empty.size(); ++x) {
        if (row[x] != empty[x])
            filled = x + 1;
    }
    return static_cast<int>(filled * 100 / row.size());
}

// Every position the bar is sent, in order.
class SentPositions {
public:
    explicit SentPositions(HWND bar)
        : bar_(bar) {
        ::SetWindowSubclass(bar_, Record, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    SentPositions(const SentPositions&) = delete;
    SentPositions& operator=(const SentPositions&) = delete;
    ~SentPositions() { ::RemoveWindowSubclass(bar_, Record, 0); }

    std::vector<int> positions;

private:
    static LRESULT CALLBACK Record(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR /*id*/, DWORD_PTR self) {
        if (message == PBM_SETPOS)
            reinterpret_cast<SentPositions*>(self)->positions.push_back(static_cast<int>(wParam));
        return ::DefSubclassProc(bar, message, wParam, lParam);
    }

    HWND bar_;
};

// At each pause of a transfer, keeps the bar's value, how far its painted fill reaches, and the
// last two positions it was sent.
class WatchedPauses : public RecordingSystem {
public:
    HWND bar = nullptr;
    std::vector<COLORREF> empty;
    std::unique_ptr<SentPositions> sent;
    std::vector<int> values;
    std::vector<int> painted;
    std::vector<std::pair<int, int>> lastSent;

    void pause() override {
        values.push_back(Position(bar));
        painted.push_back(PaintedPercent(bar, empty));
        const std::vector<int>& positions = sent->positions;
        lastSent.emplace_back(positions.size() < 2 ? -1 : positions[positions.size() - 2],
                              positions.empty() ? -1 : positions.back());
        RecordingSystem::pause();
    }
};

// Each button, clicked as the mouse clicks it, hands its own row of the table to the window model.
TEST(Form1ClickTest, everyButtonClicksItsOwnRow) {
    for (const ControlLayout& control : Form1Layout()) {
        if (control.kind != ControlKind::Button)
            continue;
        SCOPED_TRACE(control.name);
        auto recording = std::make_unique<RecordingSystem>();
        recording->copies = false;
        recording->pauses = false;
        const WindowUnderTest window(std::move(recording));

        window.click(control.name);

        EXPECT_EQ(window.recording().events(), test::ModelEventsOf(control));
    }
}

// The transfer hands no message to the loop between its steps, yet each value stands painted on
// the screen through the pause that follows it.
TEST(Form1ClickTest, transferPaintsEachProgressStepAtOnce) {
    auto watched = std::make_unique<WatchedPauses>();
    WatchedPauses& pauses = *watched;
    const WindowUnderTest window(std::move(watched));
    test::WriteGameFiles();
    fs::create_directory(BackupFolder());
    pauses.bar = window.control("ProgressBar1");
    pauses.empty = PaintedRow(pauses.bar);
    pauses.sent = std::make_unique<SentPositions>(pauses.bar);

    window.click("Command12");

    EXPECT_EQ(pauses.values, (std::vector<int>{25, 50, 75, 100}));
    ASSERT_EQ(pauses.painted.size(), 4U);
    for (std::size_t step = 0; step < 4; ++step) {
        const int value = pauses.values[step];
        EXPECT_NEAR(pauses.painted[step], value, 10) << "at " << value;
        // A themed bar glides up to a higher position but drops to a lower one at once: so each
        // value is reached from above.
        EXPECT_EQ(pauses.lastSent[step].second, value);
        EXPECT_GT(pauses.lastSent[step].first, value);
    }
    EXPECT_EQ(Position(pauses.bar), 0);
    EXPECT_EQ(PaintedPercent(pauses.bar, pauses.empty), 0);
}

// The question is MessageBoxW's style 17, OK and Cancel with the stop sign; Cancel ends the
// program.
TEST(Form1ClickTest, questionIsStyle17AndItsCancelIsTaken) {
    WindowUnderTest window;
    test::WriteGameFiles();
    const Files before = Snapshot();
    window.boxes.answers = {IDCANCEL};

    window.click("Command12");

    ASSERT_FALSE(window.boxes.shown.empty());
    ExpectQuestion(window.boxes.shown[0]);
    EXPECT_EQ(window.recording().processCalls(), std::vector<std::string>{"end"});
    EXPECT_EQ(Snapshot(), before);
}

// A file in the way of the backup folder: after OK the folder cannot be made, and the failure is
// a box with the stop sign and OK alone, titled Quorvale.
TEST(Form1ClickTest, failureIsABoxWithTheStopSignAndOkAlone) {
    WindowUnderTest window;
    test::WriteGameFiles();
    test::WriteFile(BackupFolder(), "in the way");
    window.boxes.answers = {IDOK};

    window.click("Command12");

    ASSERT_EQ(window.boxes.shown.size(), 2U);
    ExpectQuestion(window.boxes.shown[0]);
    ExpectFailureReport(window.boxes.shown[1], L"Failure 75: Path/File access error");
    EXPECT_TRUE(::IsWindowVisible(window.form->handle()));
    EXPECT_EQ(Position(window.control("ProgressBar1")), 0);
}

// Telling a failure may fail too, as the system's wording of it may; the window then goes on
// without the box and takes the next click, through the window procedure as a real click comes.
TEST(Form1ClickTest, aFailureWhoseTellingFailsLeavesTheWindowTakingClicks) {
    WindowUnderTest window;
    test::WriteGameFiles();
    test::WriteFile(BackupFolder(), "in the way");
    window.boxes.answers = {IDOK, IDOK, IDOK, IDOK};
    window.boxes.whileShown = [&window] {
        if (window.boxes.shown.back().style == static_cast<UINT>(MB_ICONHAND | MB_OK))
            throw std::runtime_error("the failure cannot be worded");
    };

    window.click("Command12");
    window.click("Command12");

    ASSERT_EQ(window.boxes.shown.size(), 4U);
    for (const std::size_t question : {0U, 2U})
        ExpectQuestion(window.boxes.shown[question]);
    for (const std::size_t failure : {1U, 3U})
        ExpectFailureReport(window.boxes.shown[failure], L"Failure 75: Path/File access error");
    EXPECT_NE(window.form->handle(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(window.form->handle()));
    EXPECT_FALSE(window.quitAsked);
}

TEST(Form1ClickTest, reportIsAWarningBoxWithOkAlone) {
    const WindowUnderTest window;
    const Files gameFiles = test::WriteGameFiles();
    fs::create_directory(BackupFolder());

    window.click("Command4");

    ASSERT_EQ(window.boxes.shown.size(), 1U);
    const MessageBoxContent& box = window.boxes.shown[0];
    EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(box.title, L"Quorvale");
    EXPECT_TRUE(box.text.starts_with(L"None of the files of Character 1 were restored"));
    EXPECT_EQ(GameFolderFiles(), gameFiles);
}

// By its close box, or by Alt+F4, which the window menu offers.
TEST(Form1ClickTest, closingTheWindowEndsTheProgramWithNoQuestion) {
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "close box" : "Alt+F4");
        const WindowUnderTest window;
        test::WriteGameFiles();
        const Files before = Snapshot();

        if (closeBox)
            ::SendMessageW(window.form->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            window.pressKey(VK_F4, {VK_MENU});
        window.processMessages();

        EXPECT_TRUE(window.quitAsked);
        EXPECT_EQ(window.form->handle(), nullptr);
        EXPECT_TRUE(window.boxes.shown.empty());
        EXPECT_TRUE(window.recording().processCalls().empty());
        EXPECT_EQ(Snapshot(), before);
    }
}

// A click lands on whatever lies under the mouse: for the labels, the frames, the picture and the
// bar that does nothing, and takes the focus from no button.
TEST(Form1ClickTest, clicksOnWhatIsNoButtonDoNothing) {
    const WindowUnderTest window;
    test::WriteGameFiles();
    const Files before = Snapshot();
    for (const ControlLayout& control : Form1Layout()) {
        if (control.kind == ControlKind::Button)
            continue;
        SCOPED_TRACE(control.name);
        RECT place{};
        ::GetWindowRect(window.control(control.name), &place);
        // Frames are clicked on their left edge, the rest in their middle.
        const bool frame = control.kind == ControlKind::Frame;
        POINT at{frame ? place.left : (place.left + place.right) / 2,
                 (place.top + place.bottom) / 2};
        const HWND target = ::WindowFromPoint(at);
        ASSERT_NE(target, nullptr);
        ::ScreenToClient(target, &at);
        const LPARAM where = MAKELPARAM(at.x, at.y);
        ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
        ::PostMessageW(target, WM_LBUTTONUP, 0, where);
        window.processMessages();

        EXPECT_EQ(test::FocusName(*window.form), "Command1");
    }
    EXPECT_TRUE(window.boxes.shown.empty());
    EXPECT_TRUE(window.recording().processCalls().empty());
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace quorvale
