// SPDX-License-Identifier: GPL-3.0-or-later
#include "processchooser.h"

#include <processtable.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

ProcessChooser::ProcessChooser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("processChooser"));
    setWindowTitle(QStringLiteral("The Vesperon"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Shut down when this program ends:"), this);
    layout->addWidget(label);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("processes"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Program"), QStringLiteral("Process")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    label->setBuddy(m_list);
    QList<ProcessTable::Process> processes = ProcessTable::ofThisUser();
    const qint64 own = QCoreApplication::applicationPid();
    processes.erase(std::remove_if(processes.begin(), processes.end(),
                                   [own](const ProcessTable::Process &process) { return process.pid == own; }),
                    processes.end());
    std::sort(processes.begin(), processes.end(), [](const ProcessTable::Process &a, const ProcessTable::Process &b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.pid < b.pid;
    });
    for (const ProcessTable::Process &process : processes) {
        auto *item = new QTreeWidgetItem(m_list, {process.name, QString::number(process.pid)});
        item->setData(0, Qt::UserRole, process.pid);
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_list);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(current != nullptr);
    });
    connect(m_list, &QTreeWidget::itemActivated, this, &QDialog::accept);
    resize(420, 360);
}

ProcessChooser::~ProcessChooser() = default;

qint64 ProcessChooser::chosenPid() const
{
    if (result() != QDialog::Accepted || !m_list->currentItem())
        return 0;
    return m_list->currentItem()->data(0, Qt::UserRole).toLongLong();
}
