// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test doubles of every platform interface: they record what the core asks of them and give
// what the test scripts.

#include "platform/AddressHistory.h"
#include "platform/Bundle.h"
#include "platform/CommandOutput.h"
#include "platform/FlagImages.h"
#include "platform/HttpClient.h"
#include "platform/InterfaceLister.h"
#include "platform/LocationDatabase.h"
#include "platform/LoginItems.h"
#include "platform/ModifierKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/NumericAddress.h"
#include "platform/PanelHost.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/ReachabilityMonitor.h"
#include "platform/ReachabilityProbe.h"
#include "platform/RunningInstance.h"
#include "platform/StatusAreaShell.h"
#include "platform/StatusItem.h"
#include "platform/StatusPublisher.h"
#include "platform/SystemSleep.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

class FakeStatusItem final : public StatusItem {
    Q_OBJECT
public:
    QString title;
    BundleImage image;
    bool hasImage = false;
    QString toolTip;
    int toolTipSets = 0;
    int clicks = 0;
    bool needsAttention = false;
    BundleImage attentionImage;
    QPointer<QMenu> menu;
    // What a click does besides counting, e.g. open the menu.
    std::function<void()> onClick;

    void setTitle(const QString& t) override { title = t; }
    void setImage(const BundleImage& i) override {
        image = i;
        hasImage = !i.isNull();
    }
    void setToolTip(const QString& t) override {
        toolTip = t;
        ++toolTipSets;
    }
    void setNeedsAttention(bool needs) override { needsAttention = needs; }
    void setAttentionImage(const BundleImage& i) override { attentionImage = i; }
    void performClick() override {
        ++clicks;
        if (onClick) {
            onClick();
        }
    }
    void setMenu(QMenu* m) override { menu = m; }
};

class FakeStatusBar final : public StatusBar {
public:
    FakeStatusItem* lastItem = nullptr;
    std::unique_ptr<StatusItem> createStatusItem() override {
        auto item = std::make_unique<FakeStatusItem>();
        lastItem = item.get();
        return item;
    }
};

class FakeUserDefaults final : public UserDefaults {
public:
    QVariantMap values;
    QVariantMap registered;
    QList<std::pair<QString, QVariant>> writes;

    void registerDefaults(const QVariantMap& d) override {
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            registered.insert(it.key(), it.value());
        }
    }
    QVariant value(const QString& key) const override {
        return values.contains(key) ? values.value(key) : registered.value(key);
    }
    bool boolValue(const QString& key) const override { return value(key).toBool(); }

protected:
    void store(const QString& key, const QVariant& value) override {
        values.insert(key, value);
        writes.append({key, value});
    }
};

class FakeNotificationCenter final : public NotificationCenter {
public:
    struct Request {
        QString identifier;
        NotificationContent content;
    };
    QList<int> authorizationRequests;
    QList<Request> requests;

    void requestAuthorization(int options, AuthorizationCompletion completion) override {
        authorizationRequests.append(options);
        if (completion) {
            completion(false, QStringLiteral("refused by the test"));
        }
    }
    void addRequest(const QString& identifier, const NotificationContent& content) override {
        requests.append({identifier, content});
    }
    // The user picks an action, as a server would report it: only the named request's own key
    // calls anything. Whether anything was called.
    bool invokeAction(const QString& identifier, const QString& key) {
        for (const Request& request : std::as_const(requests)) {
            if (request.identifier == identifier && request.content.action &&
                request.content.action->key == key && request.content.action->invoked) {
                request.content.action->invoked();
                return true;
            }
        }
        return false;
    }
    // The user closes the named request, as a server would report it. Whether anything was
    // called.
    bool dismiss(const QString& identifier) {
        for (const Request& request : std::as_const(requests)) {
            if (request.identifier == identifier && request.content.dismissed) {
                request.content.dismissed();
                return true;
            }
        }
        return false;
    }
};

class FakeReachabilityProbe final : public ReachabilityProbe {
public:
    std::optional<ReachabilityFlags> flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    // No route over IPv6 unless a test gives one.
    std::optional<ReachabilityFlags> ipv6Flags = ReachabilityFlags();
    int reads = 0;
    // Runs at every reading, to look at the state the reader is in.
    std::function<void()> onRead;
    std::optional<ReachabilityFlags> readFlags() override {
        ++reads;
        if (onRead) {
            onRead();
        }
        return flags;
    }
    std::optional<ReachabilityFlags> readIPv6Flags() override { return ipv6Flags; }
};

class FakeReachabilityMonitor final : public ReachabilityMonitor {
    Q_OBJECT
public:
    bool startResult = true;
    int starts = 0;
    // Where postChange() reads the state it hands over, without counting as a reading.
    const std::optional<ReachabilityFlags>* flagsSource = nullptr;
    const QList<InterfaceAddress>* addressesSource = nullptr;

    bool start() override {
        ++starts;
        return startResult;
    }
    void postChange(const NetworkSnapshot& snapshot) { emit reachabilityChanged(snapshot); }
    // The state the probe and the lister fakes hold now.
    void postChange();
};

class FakeInterfaceLister final : public InterfaceLister {
public:
    QList<InterfaceAddress> records;
    int calls = 0;
    QList<InterfaceAddress> listInterfaceAddresses() override {
        ++calls;
        return records;
    }
};

// Holds every request until the test answers it.
class FakeHttpClient final : public HttpClient {
public:
    struct Request {
        QUrl url;
        Completion completion;
        RequestId id = 0;
        IpFamily family = IpFamily::Any;
    };
    std::deque<Request> pending;
    QList<QUrl> requested;
    QList<RequestId> cancelled;

    RequestId get(const HttpRequest& request, Completion completion) override {
        requested.append(request.url);
        const RequestId id = nextId_++;
        pending.push_back({request.url, std::move(completion), id, request.family});
        return id;
    }
    void cancel(RequestId id) override {
        const auto it = std::find_if(pending.begin(), pending.end(),
                                     [id](const Request& request) { return request.id == id; });
        if (it != pending.end()) {
            pending.erase(it);
            cancelled.append(id);
        }
    }
    // Answers the oldest (or the given) pending request.
    void reply(const HttpReply& reply, std::size_t index = 0) {
        Request request = std::move(pending.at(index));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        request.completion(reply);
    }
    void replyBody(const QByteArray& body, int status = 200, std::size_t index = 0) {
        reply(HttpReply{body, status, {}}, index);
    }

private:
    RequestId nextId_ = 1;
};

class FakeModifierKeys final : public ModifierKeys {
public:
    std::optional<Qt::KeyboardModifiers> modifiers = Qt::KeyboardModifiers();
    std::optional<Qt::KeyboardModifiers> currentModifiers() const override { return modifiers; }
};

class FakePasteboard final : public Pasteboard {
public:
    QStringList operations;
    std::optional<QString> contents;
    void setText(const QString& text) override {
        operations.append(QStringLiteral("set:") + text);
        contents = text;
    }
};

class FakeBundle final : public Bundle {
public:
    QString path = QStringLiteral("/usr/lib/tarnwick/Tarnwick.app");
    QHash<QString, QString> info{
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.3")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("42")},
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.tarnwick.Tarnwick")}};
    bool hasIcon = true;

    QString bundlePath() const override { return path; }
    std::optional<QString> objectForInfoDictionaryKey(const QString& key) const override {
        if (!info.contains(key)) {
            return std::nullopt;
        }
        return info.value(key);
    }
    // "Icon" and "AttentionIcon": the pictures the build drew into its own bundle.
    BundleImage imageNamed(const QString& name) const override;
};

class FakeWorkspace final : public Workspace {
public:
    QList<RunningApplication> running;
    QStringList opened;
    QList<RunningApplication> runningApplications() const override { return running; }
    void openApplication(const QString& bundlePath) override { opened.append(bundlePath); }
};

class FakeLoginItems final : public LoginItems {
public:
    QList<std::pair<QString, bool>> calls;
    bool result = true;
    bool setEnabled(const QString& identifier, bool enabled) override {
        calls.append({identifier, enabled});
        return result;
    }
};

class FakeUpdater final : public Updater {
public:
    bool automatic = false;
    QList<QObject*> checks;
    QList<bool> automaticWrites;
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        automatic = on;
        automaticWrites.append(on);
    }
    void checkForUpdates(QObject* sender) override { checks.append(sender); }
};

class FakeStatusPublisher final : public StatusPublisher {
    Q_OBJECT
public:
    QList<AddressStatus> published;

    void publish(const AddressStatus& status) override { published.append(status); }
    void requestRefresh() { emit refreshRequested(); }
    void requestCopy(const QString& address) { emit copyRequested(address); }
};

// A running program whose status the test sets, and whose coming and going it plays.
class FakeRunningInstance final : public RunningInstance {
    Q_OBJECT
public:
    bool running = false;
    bool watchable = true;
    std::optional<AddressStatus> status;  // nothing: it does not answer

    bool isRunning() override { return running; }
    std::optional<AddressStatus> readStatus(QString* error) override {
        if (!running || !status) {
            *error = QStringLiteral("the running Tarnwick did not answer: Timeout");
            return std::nullopt;
        }
        return status;
    }
    bool watch(QString* error) override {
        if (!watchable) {
            *error = QStringLiteral("no session bus");
            return false;
        }
        // What it knows comes once it answers, as over the bus.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (running && status) {
                    emit statusChanged(*status);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    // It tells its status (a change, or its first answer after it did not answer).
    void change(const AddressStatus& now) {
        status = now;
        emit statusChanged(now);
    }
    void appear(const AddressStatus& now) {
        running = true;
        status = now;
        emit appeared();
        emit statusChanged(now);
    }
    void disappear() {
        running = false;
        status.reset();
        emit disappeared();
    }

    // What copy() answers, and what it was asked to copy, in order.
    CopyResult copyAnswer{CopyResult::Outcome::NotRunning,
                          QStringLiteral("Tarnwick is not running in this session")};
    QList<CopiedAddress> copiesAsked;
    CopyResult copy(CopiedAddress which) override {
        copiesAsked.append(which);
        return copyAnswer;
    }
};

// A command's output whose reader the test plays: it takes up to room bytes, then none until
// the test makes room; state other than Open is an end the test chose.
class FakeCommandOutput final : public CommandOutput {
    Q_OBJECT
public:
    QByteArray taken;  // everything the reader got, in order
    qint64 room = std::numeric_limits<qint64>::max();
    State state = State::Open;
    QString error;
    bool waitingForRoom = false;

    Written write(QByteArrayView data) override {
        if (state != State::Open) {
            return {0, state, error};
        }
        const qint64 bytes = std::min<qint64>(room, data.size());
        taken += data.first(bytes);
        room -= bytes;
        return {bytes, State::Open, {}};
    }
    void notifyWhenWritable() override { waitingForRoom = true; }
    // The reader reads: bytes more fit (at once, when the writer waits for room).
    void makeRoom(qint64 bytes = std::numeric_limits<qint64>::max()) {
        room = bytes;
        if (std::exchange(waitingForRoom, false)) {
            emit writable();
        }
    }
    // The reader closes its end, or the output breaks: told at the next write.
    void end(State how, const QString& why = {}) {
        state = how;
        error = why;
        if (std::exchange(waitingForRoom, false)) {
            emit writable();
        }
    }
};

// Opens whatever it is given, unless the test sets an error; knows the addresses in places.
class FakeLocationDatabase final : public LocationDatabase {
    Q_OBJECT
public:
    QHash<QString, Location> places;
    // What open() fails with; empty: it opens.
    QString openError;
    QStringList openFiles{QStringLiteral("/data/GeoLite2-City.mmdb")};
    QStringList opened;  // the paths given to open(), in order
    int closes = 0;
    // Set by a test: the files changed on disk; the next reopenIfChanged() opens them again
    // (with openError as it is then), as open() with the latest path.
    bool changedOnDisk = false;
    int reopens = 0;

    QString open(const QString& path) override {
        opened.append(path);
        isOpen_ = true;
        files_ = openError.isEmpty() ? openFiles : QStringList();
        error_ = openError;
        emit changed();
        return error_;
    }
    void close() override {
        ++closes;
        isOpen_ = false;
        files_.clear();
        error_.clear();
        emit changed();
    }
    QStringList files() const override { return files_; }
    QString error() const override { return error_; }
    bool reopenIfChanged() override {
        if (!changedOnDisk || !isOpen_) {
            return false;
        }
        changedOnDisk = false;
        ++reopens;
        files_ = openError.isEmpty() ? openFiles : QStringList();
        error_ = openError;
        emit changed();
        return true;
    }
    Location locate(const QString& address) override {
        reopenIfChanged();
        return files_.isEmpty() ? Location() : places.value(address);
    }

private:
    bool isOpen_ = false;  // opened and not closed since
    QStringList files_;
    QString error_;
};

// The history in memory, with the file's rule for what is a change.
class FakeAddressHistory final : public AddressHistory {
    Q_OBJECT
public:
    QList<HistoryEntry> stored;  // oldest first
    QString readError;           // when set, nothing can be read
    int clears = 0;

    Contents read() const override {
        return readError.isEmpty() ? Contents{stored, {}} : Contents{{}, readError};
    }
    bool append(const HistoryEntry& entry) override {
        const bool ipv6 = isNumericIPv6Address(entry.address);
        const auto sameFamily = std::find_if(
            stored.crbegin(), stored.crend(),
            [ipv6](const HistoryEntry& e) { return isNumericIPv6Address(e.address) == ipv6; });
        if (sameFamily != stored.crend() && sameFamily->address == entry.address) {
            return false;
        }
        stored.append(entry);
        emit changed();
        return true;
    }
    bool clear() override {
        stored.clear();
        ++clears;
        emit changed();
        return true;
    }
    // The entries of a history file's text; lines that do not parse are left out.
    void load(const QByteArray& lines) {
        for (const QByteArray& line : lines.split('\n')) {
            if (std::optional<HistoryEntry> entry = historyline::fromLine(line)) {
                stored.append(*entry);
            }
        }
    }
};

// The test says when the machine sleeps and wakes.
class FakeSystemSleep final : public SystemSleep {
    Q_OBJECT
public:
    void sleep() { emit aboutToSleep(); }
    void wake() { emit resumed(); }
};

// Flags by code, as a test put them; asked records every code asked for.
class FakeFlagImages final : public FlagImages {
public:
    QHash<QString, QImage> flags;
    QStringList asked;

    QImage flag(const QString& code) override {
        asked.append(code);
        return flags.value(code);
    }
};

// A shell whose status area and extension the test sets. It answers at once; turning the
// extension on brings the area, unless the test makes it fail.
class FakeStatusAreaShell final : public StatusAreaShell {
    Q_OBJECT
public:
    bool present = false;
    Extension extension = Extension::NotNeeded;
    bool enableFails = false;
    int finds = 0;
    int enables = 0;

    bool statusAreaPresent() const override { return present; }
    void findExtension(ExtensionFound found) override {
        ++finds;
        found(extension);
    }
    void enableExtension(EnableDone done) override {
        ++enables;
        if (enableFails) {
            done(false);
            return;
        }
        extension = Extension::On;
        done(true);
        appear();
    }
    // A watcher came on the bus.
    void appear() {
        present = true;
        emit statusAreaAppeared();
    }
};

// The panel a test says the item is in.
class FakePanelHost final : public PanelHost {
public:
    Kind host = Kind::Other;
    Kind kind() const override { return host; }
};

// Every fake, wired into a Platform. Monitors made by the factory are recorded.
struct FakePlatform {
    FakeStatusBar statusBar;
    FakeUserDefaults userDefaults;
    FakeNotificationCenter notificationCenter;
    FakeReachabilityProbe reachabilityProbe;
    FakeInterfaceLister interfaceLister;
    FakeHttpClient httpClient;
    FakeModifierKeys modifierKeys;
    FakePasteboard pasteboard;
    FakeBundle mainBundle;
    FakeWorkspace workspace;
    FakeLoginItems loginItems;
    FakeUpdater updater;
    FakeStatusPublisher statusPublisher;
    FakeAddressHistory addressHistory;
    FakeSystemSleep systemSleep;
    bool withUpdater = true;
    bool withStatusPublisher = false;
    bool monitorCreationFails = false;
    QPointer<FakeReachabilityMonitor> lastMonitor;
    FakeLocationDatabase locationDatabase;
    FakeFlagImages flagImages;
    FakeStatusAreaShell statusAreaShell;
    bool withStatusAreaShell = false;
    FakePanelHost panelHost;

    Platform platform();
};
