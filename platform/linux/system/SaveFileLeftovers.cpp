#include "platform/linux/system/SaveFileLeftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

int removeSaveFileLeftovers(const QString& path) {
    const QFileInfo file(path);
    QDir folder = file.dir();
    // Qt names them <file>.XXXXXX from letters and digits. A suffix of six small letters reads
    // as a word ("backup"), so it may be the user's own copy: it is kept, at the price of the
    // rare leftover that happens to look like one.
    const QRegularExpression leftover(QLatin1Char('^') +
                                      QRegularExpression::escape(file.fileName()) +
                                      QStringLiteral("\\.(?![a-z]{6}$)[A-Za-z0-9]{6}$"));
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && folder.remove(name)) {
            ++removed;
        }
    }
    return removed;
}
