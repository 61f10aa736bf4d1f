// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/updater/UpdateDialogs.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Shows the outcome of a check in one window at a time. Each checkFinished reaches present, which
// ignores a background check without a newer version and otherwise replaces the current dialog
// with one that makeDialog builds from the result. The download button calls openUrl_, which is
// the desktop's own URL handler when the caller passes no opener.
UpdateDialogs::UpdateDialogs(const FeedUpdater& updater, UrlOpener openUrl, QObject* parent)
    : QObject(parent), openUrl_(openUrl ? std::move(openUrl) : UrlOpener([](const QUrl& url) {
          return QDesktopServices::openUrl(url);
      })) {
    connect(&updater, &FeedUpdater::checkFinished, this, &UpdateDialogs::present);
}

UpdateDialogs::~UpdateDialogs() {
    // The dialog has no parent widget, so one still open at this point has to be deleted here.
    delete dialog_;
}

void UpdateDialogs::present(const UpdateCheckResult& result, bool userInitiated) {
    if (!userInitiated && result.outcome != UpdateCheckResult::Outcome::UpdateAvailable) {
        return;
    }
    // The earlier dialog goes first, so an outdated result does not stay on screen beside the new
    // one.
    delete dialog_;
    dialog_ = makeDialog(result);
    // show() returns at once, unlike exec(), so the code that emitted checkFinished is not held up
    // until the user answers.
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

namespace {

// Everything shown here may come from the feed, so it is never read as markup.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // QLabel's default format guesses, and would render text that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

QDialog* UpdateDialogs::makeDialog(const UpdateCheckResult& result) {
    auto* dialog = new QDialog;
    // Closing the dialog deletes it, by either button or the window frame. dialog_ must not go on
    // pointing at it, or the deletes in present and the destructor would free it a second time.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Software Update"));
    auto* layout = new QVBoxLayout(dialog);
    auto* buttons = new QDialogButtonBox(dialog);
    // The role given to each button below picks the signal: Ok and the download button accept,
    // "Later" rejects. Both ways close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);

    QString headline;
    QString message;
    switch (result.outcome) {
        case UpdateCheckResult::Outcome::UpToDate:
            headline = tr("You’re up to date!");
            message = tr("Tarnwick %1 is currently the newest version available.")
                          .arg(result.currentVersion);
            buttons->addButton(QDialogButtonBox::Ok);
            break;
        case UpdateCheckResult::Outcome::UpdateAvailable: {
            headline = tr("A new version of Tarnwick is available!");
            message = tr("Tarnwick %1 is now available — you have %2.")
                          .arg(result.latest.version, result.currentVersion);
            QPushButton* download = buttons->addButton(tr("Open Download Page"),
                                                       QDialogButtonBox::AcceptRole);
            download->setObjectName(QStringLiteral("download"));
            download->setDefault(true);
            buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
            // The click comes after this call has returned, when result may no longer exist. The
            // page and the opener are therefore copied into the lambda, which then needs neither
            // result nor this object.
            const QUrl page = result.latest.downloadPage;
            const UrlOpener open = openUrl_;
            QObject::connect(download, &QPushButton::clicked, dialog, [page, open] {
                // The feed reader admits only https pages; checked again where the URL leaves us.
                if (page.scheme() == QLatin1String("https")) {
                    open(page);
                }
            });
            break;
        }
        case UpdateCheckResult::Outcome::Failed:
            headline = tr("Update check failed");
            // The text is already a whole translated sentence from FeedUpdater::evaluate.
            message = result.failure;
            buttons->addButton(QDialogButtonBox::Ok);
            break;
    }

    QLabel* title = plainLabel(headline, QStringLiteral("headline"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(plainLabel(message, QStringLiteral("message"), dialog));
    // Notes of nothing but white space count as none. Longer ones go into a text field that
    // scrolls, where a label would stretch the dialog.
    if (result.outcome == UpdateCheckResult::Outcome::UpdateAvailable &&
        !result.latest.notes.trimmed().isEmpty()) {
        layout->addWidget(
            plainLabel(tr("Release notes:"), QStringLiteral("notesTitle"), dialog));
        auto* notes = new QPlainTextEdit(dialog);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setReadOnly(true);
        notes->setPlainText(result.latest.notes);
        layout->addWidget(notes);
    }
    // The button box is created before the switch, which fills it, but joins the layout last so
    // that it sits below the text.
    layout->addWidget(buttons);
    return dialog;
}
