// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTreeWidget;

// A small dialog that lists this user's running programs (ProcessTable) by name and process id,
// sorted by name, and lets the user choose one: "Shut down when a program ends". The list is read
// when the dialog is made; chosenPid() is the process chosen once it is accepted, else 0.
class ProcessChooser final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessChooser)

public:
    explicit ProcessChooser(QWidget *parent = nullptr);
    ~ProcessChooser() override;

    qint64 chosenPid() const;

private:
    QTreeWidget *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
