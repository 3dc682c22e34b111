// SPDX-License-Identifier: GPL-3.0-or-later
#include "activatablelabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {
class AccessibleActivatableLabel final : public QAccessibleWidget
{
public:
    explicit AccessibleActivatableLabel(ActivatableLabel *label)
        : QAccessibleWidget(label, label->accessibleRole())
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const ActivatableLabel *>(widget());
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            Q_EMIT static_cast<ActivatableLabel *>(widget())->activated();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// Qt asks the factories with the name of each class from the most derived one up.
QAccessibleInterface *accessibleActivatableLabel(const QString &className, QObject *object)
{
    if (className == QLatin1String("ActivatableLabel") && object && object->isWidgetType())
        return new AccessibleActivatableLabel(static_cast<ActivatableLabel *>(object));
    return nullptr;
}
} // namespace

ActivatableLabel::ActivatableLabel(QAccessible::Role role, QWidget *parent)
    : QLabel(parent)
    , m_role(role)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleActivatableLabel);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
}

ActivatableLabel::~ActivatableLabel() = default;

void ActivatableLabel::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        Q_EMIT activated();
        return;
    }
    QLabel::keyPressEvent(event);
}
