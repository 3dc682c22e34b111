// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QLabel>

// A label that acts like a button: Enter or Space while it has the focus emits activated(), Tab and
// a click give it the focus. A screen reader meets it in the role given (a push button, a link),
// named by its accessible name or else by its text, with a "Press" action that activates it.
// What a pointer does is left to the kind of label.
class ActivatableLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivatableLabel)

public:
    ActivatableLabel(QAccessible::Role role, QWidget *parent);
    ~ActivatableLabel() override;

    QAccessible::Role accessibleRole() const { return m_role; }

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAccessible::Role m_role;
};
