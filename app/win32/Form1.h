#pragma once

#include "app/FormClick.h"
#include "store/WindowSide.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>
#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

namespace quorvale {

struct ControlLayout;
class MessageBoxes;
class System;

// The program's only window, built from its layout table with the Windows API alone. Each control
// has the ID of its row in the table (kFirstControlId onwards), so control() finds it by its
// designer name. The dialog manager takes the keys: Tab and Shift+Tab over the buttons, Enter,
// Esc and the access keys. It is the window side of its clicks: their boxes over it, their
// progress on its bar.
class Form1 : public WindowSide {
public:
    static constexpr int kFirstControlId = 100;

    // Creates the window hidden with all its controls, at the system's DPI, and centres it. It
    // shows its boxes through `boxes` and reaches the system only through `system`.
    Form1(MessageBoxes& boxes, System& system);
    ~Form1() override;

    // Shows the box over the window, which takes no input meanwhile.
    Answer showBox(const Box& box) override;
    // Paints the bar at once, since the transfer does not return to the message loop between steps.
    void showProgress(float value) override;

    // The ID of the control of that row of the table.
    static int idOfRow(std::size_t row);

    HWND handle() const { return window_; }
    // The control of that designer name, or nullptr.
    HWND control(std::string_view name) const;
    int dpi() const { return dpi_; }

    // Shows the window with the focus on Command1.
    void show(int showCommand);
    // Hands one message to the dialog manager, and to its window when the dialog manager leaves it.
    void dispatch(MSG& message);
    // Handles messages until the window is closed; gives the program's exit code.
    int run();

private:
    struct FontDeleter {
        void operator()(HFONT font) const { ::DeleteObject(font); }
    };
    using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
    struct IconDeleter {
        void operator()(HICON icon) const { ::DestroyIcon(icon); }
    };
    using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void registerClass(HINSTANCE instance);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls(HINSTANCE instance);
    HWND createControl(const ControlLayout& control, std::size_t row, HINSTANCE instance);
    void createHints(HINSTANCE instance);
    void tellHint(NMTTDISPINFOW& hint) const;
    void click(int id);
    void load();

    int dpi_;
    Font windowFont_; // the standard dialog font, for every control without a font of its own
    Font boldFont_;
    Icon picture_; // the icon that Picture1 shows
    HWND window_ = nullptr;
    std::vector<HWND> controls_; // in table order
    HWND hints_ = nullptr;       // the tooltips, owned by the window and destroyed with it
    MessageBoxes& boxes_;
    System& system_; // what the clicks copy through and the hints read the backups' times from
    FormClicks clicks_;
};

// Runs the program: the window over `system`, shown with `showCommand`, until it is closed.
int RunForm1(System& system, int showCommand);

} // namespace quorvale
