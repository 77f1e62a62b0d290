#include "app/qt/FormAccessibility.h"

#include "app/Form1Controls.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <optional>
#include <vector>

namespace quorvale {
namespace {

// The window or a grouping: told as `role`, with the controls it holds in reading order. Qt's own
// interface lists a widget's children in the order they stack, bottom first.
class ContainerInterface : public QAccessibleWidget {
public:
    ContainerInterface(QWidget* container, QAccessible::Role role)
        : QAccessibleWidget(container, role) {}

    int childCount() const override { return static_cast<int>(controls().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> held = controls();
        if (index < 0 || static_cast<std::size_t>(index) >= held.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(held[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QWidget*> held = controls();
        for (std::size_t index = 0; index < held.size(); ++index) {
            if (child != nullptr && child->object() == held[index])
                return static_cast<int>(index);
        }
        return -1;
    }

private:
    // Found afresh by their designer names each time, so that a reader that asks while the window
    // is being made is told of the controls made so far.
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> found;
        for (std::size_t row : ReadingOrder(widget()->objectName().toStdString())) {
            if (auto* control = widget()->findChild<QWidget*>(Form1Layout()[row].name,
                                                              Qt::FindDirectChildrenOnly))
                found.push_back(control);
        }
        return found;
    }
};

// The role a widget of the window is told by, when it is not the one Qt tells of its kind.
std::optional<QAccessible::Role> RoleOf(const QWidget& widget) {
    if (widget.window()->objectName() != kForm1Name)
        return std::nullopt;
    if (widget.isWindow())
        return QAccessible::Window;
    const std::optional<std::size_t> row = RowOf(widget.objectName().toStdString());
    if (!row)
        return std::nullopt;
    switch (AccessibleRoleOf(Form1Layout()[*row])) {
    case AccessibleRole::OfItsKind:
        return std::nullopt;
    case AccessibleRole::Grouping:
        return QAccessible::Grouping;
    case AccessibleRole::Separator:
        return QAccessible::Separator;
    }
    return std::nullopt;
}

// Asked before Qt's own factory, since it is installed after it; gives way to it for every other
// object.
QAccessibleInterface* MakeFormInterface(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const std::optional<QAccessible::Role> role = widget ? RoleOf(*widget) : std::nullopt;
    if (!role)
        return nullptr;
    if (*role == QAccessible::Separator)
        return new QAccessibleWidget(widget, *role);
    return new ContainerInterface(widget, *role);
}

} // namespace

void InstallFormAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&MakeFormInterface);
        return true;
    }();
    (void)installed;
}

} // namespace quorvale
