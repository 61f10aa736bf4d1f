// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CopiedAddress.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for. Without arguments the program starts in the status area;
// with any, it is a command that prints and ends.
struct CommandLineOptions {
    enum class Command { List, Json, Watch, Help, Version, History, Copy };
    enum class Format { Text, Json, Waybar };

    Command command = Command::Help;
    Format format = Format::Text;                    // --watch; --history takes text or json
    bool lookup = true;                              // false: --no-lookup
    CopiedAddress copied = CopiedAddress::External;  // --copy [external|local]

    friend bool operator==(const CommandLineOptions&, const CommandLineOptions&) = default;
};

// The options, or why the arguments are not a command (a usage error).
struct ParsedCommandLine {
    std::optional<CommandLineOptions> options;
    QString error;
};

// arguments: as the program got them, its own name first.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// "Usage: …" in one line, for a usage error.
QString usageLine();
// What --help prints.
QString helpText();
