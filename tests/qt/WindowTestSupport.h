#pragma once

#include "app/qt/Form1.h"
#include "app/qt/MessageBoxes.h"
#include "store/CharacterSlot.h"
#include "store/TransferSlot.h"
#include "tests/support/GameFolder.h"
#include "tests/support/Recording.h"
#include "tests/support/TestFolder.h"

#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvale::test {

// Stands in for the user at every modal box: keeps what each box would have shown and answers
// with the answer set before the click, or with the box's default button when none is left.
class RecordedBoxes : public MessageBoxes {
public:
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<MessageBoxContent> shown;

    QMessageBox::StandardButton show(QWidget* parent, const MessageBoxContent& box) override;
};

// A game folder of its own as the current directory, with the boxes answered by the test and the
// real window over it, shown and active.
struct WindowUnderTest {
    explicit WindowUnderTest(
        std::unique_ptr<System> givenSystem = std::make_unique<RecordingSystem>());

    template <typename Widget = QWidget>
    Widget& control(const char* name) const {
        auto* widget = form->findChild<Widget*>(name);
        if (widget == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }

    RecordingSystem& recording() const { return dynamic_cast<RecordingSystem&>(*system); }

    TestFolder folder;
    RecordedBoxes boxes;
    std::unique_ptr<System> system;
    std::unique_ptr<Form1> form;
};

} // namespace quorvale::test
