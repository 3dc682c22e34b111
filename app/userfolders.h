// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where Vesperon keeps what it keeps for the user, by the XDG base directories: the folder an
// environment variable names when it holds an absolute path, else the usual one below the home
// folder.
namespace UserFolders {
// $XDG_STATE_HOME, or ~/.local/state.
QString stateHome();
// $XDG_CONFIG_HOME, or ~/.config.
QString configHome();
} // namespace UserFolders
