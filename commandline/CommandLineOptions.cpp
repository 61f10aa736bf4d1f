// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/CommandLineOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

const QStringList kFormats{QStringLiteral("text"), QStringLiteral("json"),
                           QStringLiteral("waybar")};

}  // namespace

QString usageLine() {
    return CommandLine::tr(
        "Usage: tarnwick [--list | --json | --watch [--format text|json|waybar]] "
        "[--no-lookup] | --history [--json] | --copy [external|local] | --help | --version");
}

QString helpText() {
    return usageLine() + QLatin1Char('\n') + QLatin1Char('\n') +
           CommandLine::tr(
               "Without options, Tarnwick starts in the status area.\n"
               "\n"
               "  --list            print the local addresses and the external address\n"
               "  --json            print the same as one JSON object\n"
               "  --watch           print a line now and one at every change, until interrupted\n"
               "  --format FORMAT   how --watch prints: text (default), json or waybar\n"
               "  --no-lookup       ask no lookup service; the external address stays unknown\n"
               "                    unless the running Tarnwick knows it\n"
               "  --history         print the recorded changes of the external address, newest\n"
               "                    first; with --json as one JSON array\n"
               "  --copy [WHICH]    have the running Tarnwick copy an address to the clipboard\n"
               "                    and print it: external (default) or local (the one in use)\n"
               "  -h, --help        print this help\n"
               "  -v, --version     print the version\n"
               "\n"
               "The running Tarnwick of this session is asked when there is one; otherwise the\n"
               "command reads the network and looks the external address up itself.\n"
               "Exit status: 0 on success, 1 on an error, 2 on a usage error.\n");
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption list(QStringLiteral("list"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption watch(QStringLiteral("watch"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("format"));
    const QCommandLineOption noLookup(QStringLiteral("no-lookup"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption history(QStringLiteral("history"));
    const QCommandLineOption copy(QStringLiteral("copy"));
    parser.addOptions({list, json, watch, format, noLookup, help, version, history, copy});

    if (!parser.parse(arguments)) {
        return {std::nullopt, parser.errorText()};
    }
    // Only --copy takes a word, and only right after it.
    QStringList positional = parser.positionalArguments();
    std::optional<CopiedAddress> copied;
    if (!positional.isEmpty()) {
        bool followsCopy = false;
        for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
            followsCopy = followsCopy || ((arguments.at(i) == QLatin1String("--copy") ||
                                           arguments.at(i) == QLatin1String("-copy")) &&
                                          arguments.at(i + 1) == positional.constFirst());
        }
        if (followsCopy) {
            copied = copiedAddressNamed(positional.constFirst());
            if (!copied) {
                return {std::nullopt,
                        CommandLine::tr("Unknown address to copy: %1 (external or local)")
                            .arg(positional.constFirst())};
            }
            positional.removeFirst();
        }
    }
    if (!positional.isEmpty()) {
        return {std::nullopt,
                CommandLine::tr("Unexpected argument: %1").arg(positional.constFirst())};
    }
    // An option given twice is as good as once; two different commands are not.
    const QStringList given = parser.optionNames();
    const auto count = [&given](const QCommandLineOption& option) {
        return std::any_of(option.names().cbegin(), option.names().cend(),
                           [&given](const QString& name) { return given.contains(name); });
    };

    CommandLineOptions options;
    int commands = 0;
    for (const auto& [option, command] :
         {std::pair{&list, CommandLineOptions::Command::List},
          std::pair{&json, CommandLineOptions::Command::Json},
          std::pair{&watch, CommandLineOptions::Command::Watch},
          std::pair{&copy, CommandLineOptions::Command::Copy},
          std::pair{&help, CommandLineOptions::Command::Help},
          std::pair{&version, CommandLineOptions::Command::Version}}) {
        if (count(*option)) {
            options.command = command;
            ++commands;
        }
    }
    // Beside --history, --json says how it prints rather than being a command of its own.
    if (count(history)) {
        const bool asJson = count(json);
        commands += asJson ? 0 : 1;
        options.command = CommandLineOptions::Command::History;
        options.format =
            asJson ? CommandLineOptions::Format::Json : CommandLineOptions::Format::Text;
    }
    if (commands == 0) {
        return {std::nullopt,
                CommandLine::tr("Give one of --list, --json, --watch, --history, --copy, --help "
                                "or --version.")};
    }
    if (commands > 1) {
        return {std::nullopt,
                CommandLine::tr("Give only one of --list, --json, --watch, --history, --copy, "
                                "--help or --version.")};
    }
    if (count(format)) {
        if (options.command != CommandLineOptions::Command::Watch) {
            return {std::nullopt, CommandLine::tr("--format goes with --watch.")};
        }
        const QStringList values = parser.values(format);
        const QString& value = values.constLast();
        const qsizetype index = kFormats.indexOf(value);
        if (index < 0) {
            return {std::nullopt,
                    CommandLine::tr("Unknown format: %1 (text, json or waybar)").arg(value)};
        }
        options.format = static_cast<CommandLineOptions::Format>(index);
    }
    options.lookup = !count(noLookup);
    options.copied = copied.value_or(CopiedAddress::External);
    return {options, QString()};
}
