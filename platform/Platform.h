// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReachabilityMonitor.h"

class Bundle;
class FlagImages;
class HttpClient;
class InterfaceLister;
class LocationDatabase;
class LoginItems;
class ModifierKeys;
class NotificationCenter;
class PanelHost;
class Pasteboard;
class ReachabilityProbe;
class StatusAreaShell;
class StatusBar;
class StatusPublisher;
class SystemSleep;
class Updater;
class UserDefaults;
class Workspace;
class AddressHistory;

// The platform services the program's core uses. The entry point fills it with the real
// implementations; tests fill it with fakes. None is owned here.
struct Platform {
    StatusBar* statusBar = nullptr;
    UserDefaults* userDefaults = nullptr;
    NotificationCenter* notificationCenter = nullptr;
    ReachabilityProbe* reachabilityProbe = nullptr;
    ReachabilityMonitorFactory makeReachabilityMonitor;
    InterfaceLister* interfaceLister = nullptr;
    HttpClient* httpClient = nullptr;
    ModifierKeys* modifierKeys = nullptr;
    Pasteboard* pasteboard = nullptr;
    Bundle* mainBundle = nullptr;
    Workspace* workspace = nullptr;
    LoginItems* loginItems = nullptr;
    Updater* sharedUpdater = nullptr;  // absent when the build has no updater
    // Absent where nothing outside the program may listen (tests that do not look).
    StatusPublisher* statusPublisher = nullptr;
    // The user's location databases; absent where the platform reads none.
    LocationDatabase* locationDatabase = nullptr;
    // The external addresses the machine had; absent where nothing is kept (tests that do not
    // look).
    AddressHistory* addressHistory = nullptr;
    // Suspend and resume; absent where nobody watches for them (a command, tests that do not
    // look).
    SystemSleep* systemSleep = nullptr;
    // Countries' flags for the location line; absent where none are drawn (a command).
    FlagImages* flagImages = nullptr;
    // The shell that may need an extension to show the status item; absent where none is
    // asked (a command, tests that do not look).
    StatusAreaShell* statusAreaShell = nullptr;
    // Whose panel shows the status item; absent where it cannot be told (a command).
    PanelHost* panelHost = nullptr;
};
