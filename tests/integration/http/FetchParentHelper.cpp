// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick_fetch_parent_helper <fetch program> <url> <ca file> exit|kill: starts a request
// through the client, prints the pid of its fetch program once that runs, and then ends at once
// without cleaning up: by _exit() or by SIGKILL.
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "tests/integration/http/ChildProcesses.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: %s <fetch program> <url> <ca file> exit|kill\n", argv[0]);
        return 2;
    }
    FetchProcessHttpClient::Options options;
    options.fetchProgram = arguments.at(1);
    options.caFile = arguments.at(3);
    FetchProcessHttpClient client(options);
    client.get({QUrl(arguments.at(2))}, [](const HttpReply&) {
        std::fprintf(stderr, "the request ended before its parent\n");
        ::_exit(1);
    });
    QList<pid_t> children;
    if (!testsupport::waitUntil([&] {
            children = testsupport::fetchProcesses();
            return !children.empty();
        })) {
        return 1;
    }
    // Past exec, and into the transfer.
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    std::printf("%d\n", int(children.first()));
    std::fflush(stdout);
    if (arguments.at(4) == QLatin1String("kill")) {
        std::raise(SIGKILL);
    }
    ::_exit(0);
}
