// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/Commands.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace testsupport {

// nobody: present on every Debian machine, never the user running the tests.
constexpr uint kOtherUid = 65534;

// Runs a python script as the user asUid (through setpriv; needs root), or as this user, and
// gives its exit code and output. The script's text goes on the command line (python3 -c): the
// checkout may sit in a folder the other user cannot enter (a home of mode 0700, /root), and so
// may the working folder, hence /. It waits serving this thread's events, so objects of this
// thread can answer the script's calls.
CommandResult runPythonAs(const QString& scriptFile, const QStringList& arguments,
                          std::optional<uint> asUid);

}  // namespace testsupport
