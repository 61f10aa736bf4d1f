// The network stack lives in the fetch program alone: the resident program loads neither libcurl
// nor a TLS library, and the fetch program carries no Qt.
#include "tests/support/Commands.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Every library the dynamic loader maps for the program, its dependencies' included.
QStringList loadedLibraries(const QString& program) {
    const QByteArray output = testsupport::runChecked(QStringLiteral("ldd"), {program});
    QStringList names;
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray name = line.trimmed().split(' ').value(0);
        if (!name.isEmpty()) {
            names.append(QString::fromUtf8(name));
        }
    }
    return names;
}

const QRegularExpression kNetworkStack(QStringLiteral(R"(^lib(curl|ssl|crypto|gnutls|nss3)\b)"));

TEST(NetworkStackLinks, TheMainProgramLoadsNoHttpOrTlsLibrary) {
    const QStringList libraries = loadedLibraries(QStringLiteral(TARNWICK_MAIN_PROGRAM));
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core.so.6")))
        << qPrintable(libraries.join(u' '));
    EXPECT_TRUE(libraries.filter(kNetworkStack).isEmpty()) << qPrintable(libraries.join(u' '));
}

TEST(NetworkStackLinks, TheFetchProgramHasLibcurlAndNoQt) {
    const QStringList libraries = loadedLibraries(QStringLiteral(TARNWICK_FETCH_PROGRAM));
    EXPECT_TRUE(libraries.contains(QStringLiteral("libcurl.so.4")))
        << qPrintable(libraries.join(u' '));
    EXPECT_TRUE(libraries.filter(QRegularExpression(QStringLiteral("^libQt"))).isEmpty())
        << qPrintable(libraries.join(u' '));
}

}  // namespace
