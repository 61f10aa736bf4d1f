// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

// The desktop's shell as far as the status area goes. Some shells draw status items only
// through an extension of their own (GNOME Shell, through the AppIndicator extension): this
// says whether the area is there, what stands in its way, and turns the extension on.
class StatusAreaShell : public QObject {
    Q_OBJECT
public:
    enum class Extension {
        // Not such a shell, or it could not be asked: nothing the user could be told to do.
        NotNeeded,
        // The shell runs, the extension is not installed.
        Missing,
        // Installed and turned off.
        Off,
        // Turned on; it may still be starting.
        On,
        // Installed but it cannot run in this shell (an error, made for another version).
        Broken,
    };
    using ExtensionFound = std::function<void(Extension extension)>;
    using EnableDone = std::function<void(bool enabled)>;

    using QObject::QObject;
    ~StatusAreaShell() override = default;

    // Whether a status area (a StatusNotifierWatcher) is there now.
    virtual bool statusAreaPresent() const = 0;
    // Called once, later, on the main thread.
    virtual void findExtension(ExtensionFound found) = 0;
    // Through the shell's own interface; the status area appears once the extension runs.
    virtual void enableExtension(EnableDone done) = 0;

signals:
    // A status area came; statusAreaPresent() is true from now.
    void statusAreaAppeared();
};
