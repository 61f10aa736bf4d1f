// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

// Started over ssh or from a text console, Qt would abort with its platform-plugin message,
// which reads like a crash. These say in one line what is missing.

// The line to print when the environment names no display for the platform Qt would use;
// nothing when it does (or when the user chose a platform plugin that needs none).
std::optional<QString> missingDisplay(const QProcessEnvironment& environment);

// Until the returned guard goes, a fatal error of Qt's platform plugin (a display that cannot
// be opened) ends the program with status 1 and one line naming the display, instead of an
// abort.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};
