// What a screen reader is told of the window through Qt's accessibility interfaces: the window a
// window, the slot panel a grouping in it and its dividing line a separator, each with its
// controls in the window model's reading order, and the bar with its name and value.
#include "app/Form1Controls.h"
#include "tests/qt/WindowTestSupport.h"

#include <QAccessible>
#include <QTest>

namespace quorvale {
namespace {

using test::WindowUnderTest;

QAccessibleInterface& InterfaceOf(QObject& object) {
    QAccessibleInterface* const found = QAccessible::queryAccessibleInterface(&object);
    if (found == nullptr)
        throw std::runtime_error("no accessible interface");
    return *found;
}

QStringList NamesOf(const std::vector<std::size_t>& rows) {
    QStringList names;
    for (std::size_t row : rows)
        names << Form1Layout()[row].name;
    return names;
}

// The designer names of the children that `container` tells of, in its order, each of which
// tells `container` as its parent.
QStringList ChildrenOf(QAccessibleInterface& container) {
    QStringList names;
    for (int index = 0; index < container.childCount(); ++index) {
        QAccessibleInterface* const child = container.child(index);
        if (child == nullptr || child->parent() != &container ||
            container.indexOfChild(child) != index)
            return {"a child that does not know its place"};
        names << child->object()->objectName();
    }
    return names;
}

} // namespace

class Form1AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void window_isAWindowThatHoldsItsControlsInReadingOrder() {
        const WindowUnderTest window;
        QAccessibleInterface& form = InterfaceOf(*window.form);
        QCOMPARE(form.role(), QAccessible::Window);
        QVERIFY(form.state().active);
        QCOMPARE(ChildrenOf(form), NamesOf(ReadingOrder("Form1")));
    }

    void slotPanel_isAGroupingThatHoldsItsControlsInReadingOrder() {
        const WindowUnderTest window;
        QAccessibleInterface& panel = InterfaceOf(window.control("Frame1"));
        QCOMPARE(panel.role(), QAccessible::Grouping);
        QCOMPARE(ChildrenOf(panel), NamesOf(ReadingOrder("Frame1")));

        QAccessibleInterface& line = InterfaceOf(window.control("Frame2"));
        QCOMPARE(line.role(), QAccessible::Separator);
        QCOMPARE(line.childCount(), 0);
    }

    void progressBar_tellsItsNameAndValue() {
        const WindowUnderTest window;
        QAccessibleInterface& bar = InterfaceOf(window.control("ProgressBar1"));
        QCOMPARE(bar.role(), QAccessible::ProgressBar);
        QCOMPARE(bar.text(QAccessible::Name), QString("Progress"));
        QVERIFY(bar.valueInterface() != nullptr);
        QCOMPARE(bar.valueInterface()->currentValue().toInt(), 0);

        window.form->showProgress(75.0F);

        QCOMPARE(bar.valueInterface()->currentValue().toInt(), 75);
        QCOMPARE(bar.valueInterface()->maximumValue().toInt(), 100);
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1AccessibilityTest)
#include "Form1AccessibilityTest.moc"
