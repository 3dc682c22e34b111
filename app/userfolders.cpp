// SPDX-License-Identifier: GPL-3.0-or-later
#include "userfolders.h"

#include <QDir>

namespace {
QString folderOf(const char *variable, const QString &belowHome)
{
    const QString named = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(named) ? named : QDir::homePath() + belowHome;
}
} // namespace

namespace UserFolders {
QString stateHome()
{
    return folderOf("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString configHome()
{
    return folderOf("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}
} // namespace UserFolders
