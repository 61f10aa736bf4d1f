// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a release feed holds: the reader gives a release only with a version number and a
// secure download page, and a reason otherwise. The version comparison is a total order that
// agrees with the numbers the versions name.
//
// Input: the whole of it is the feed. Its lines (at most three) are also versions to compare,
// once as they stand and once with each byte made a digit or a dot, so that most of them are
// version numbers.
#include "fuzz/FuzzInput.h"
#include "platform/linux/updater/ReleaseFeed.h"

#include <QList>
#include <QStringList>

namespace {

// The numbers a version names, leading zeros and trailing zero components dropped: equal
// versions have equal forms.
QString canonical(const QString& version) {
    QStringList components = version.split(u'.');
    for (QString& component : components) {
        while (component.size() > 1 && component.front() == u'0') {
            component.remove(0, 1);
        }
    }
    while (components.size() > 1 && components.constLast() == QLatin1String("0")) {
        components.removeLast();
    }
    return components.join(u'.');
}

void checkComparison(const QList<QString>& versions) {
    for (const QString& a : versions) {
        const std::optional<int> self = compareVersionNumbers(a, a);
        FUZZ_CHECK(self.has_value() == isVersionNumber(a));
        FUZZ_CHECK(!self || *self == 0);
        for (const QString& b : versions) {
            const std::optional<int> ab = compareVersionNumbers(a, b);
            const std::optional<int> ba = compareVersionNumbers(b, a);
            FUZZ_CHECK(ab.has_value() == (isVersionNumber(a) && isVersionNumber(b)));
            FUZZ_CHECK(ab.has_value() == ba.has_value());
            if (!ab) {
                continue;
            }
            FUZZ_CHECK(*ab >= -1 && *ab <= 1);
            FUZZ_CHECK(*ab == -*ba);
            FUZZ_CHECK((*ab == 0) == (canonical(a) == canonical(b)));
            for (const QString& c : versions) {
                const std::optional<int> bc = compareVersionNumbers(b, c);
                const std::optional<int> ac = compareVersionNumbers(a, c);
                if (!bc || !ac) {
                    continue;
                }
                if (*ab <= 0 && *bc <= 0) {
                    FUZZ_CHECK(*ac <= 0);
                }
                if (*ab == 0 && *bc == 0) {
                    FUZZ_CHECK(*ac == 0);
                }
                if (*ab < 0 && *bc <= 0) {
                    FUZZ_CHECK(*ac < 0);
                }
            }
        }
    }
}

void checkFeed(const QByteArray& body) {
    const ReleaseFeedReading reading = readReleaseFeed(body);
    FUZZ_CHECK(reading.release.has_value() == reading.problem.isEmpty());
    if (!reading.release) {
        return;
    }
    const Release& release = *reading.release;
    FUZZ_CHECK(isVersionNumber(release.version));
    FUZZ_CHECK(release.downloadPage.isValid());
    FUZZ_CHECK(release.downloadPage.scheme() == QLatin1String("https"));
    FUZZ_CHECK(!release.downloadPage.host().isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkFeed(body);

    const QList<QByteArray> lines = body.split('\n').mid(0, 3);
    QList<QString> asGiven;
    QList<QString> asDigits;
    for (const QByteArray& line : lines) {
        asGiven.append(QString::fromUtf8(line));
        QString digits;
        for (const char c : line) {
            const int value = static_cast<unsigned char>(c) % 11;
            digits += value == 10 ? u'.' : static_cast<char16_t>(u'0' + value);
        }
        asDigits.append(digits);
    }
    checkComparison(asGiven);
    checkComparison(asDigits);
    return 0;
}
