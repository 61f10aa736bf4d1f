// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// Ends the application's event loop cleanly on SIGTERM, SIGINT or SIGHUP. Install once, after
// the application object exists.
bool quitOnTerminationSignals(QCoreApplication& application);
