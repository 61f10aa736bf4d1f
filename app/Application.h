#pragma once

class QObject;

// The shared application's delegate, as the preferences window finds it.
QObject* applicationDelegate();
void setApplicationDelegate(QObject* delegate);
