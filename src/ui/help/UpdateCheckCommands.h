#pragma once
#include <QString>
#include <functional>

class QObject;

// How long the update site may take to answer: the menu command waits for it, the check at
// start-up never holds anything up.
constexpr int MenuUpdateCheckTimeoutMs = 15000;
constexpr int StartUpdateCheckTimeoutMs = 10000;

// True when the running build is the published one. A newer build asks whether to open the
// download page. A failed check raises its error for the command's error report.
bool CheckLatestBuild(int ATimeoutMs = MenuUpdateCheckTimeoutMs);

// "Check for Updates...": says when no update site is set or the build is current.
void ActionCheckForUpdatesExecute(int ATimeoutMs = MenuUpdateCheckTimeoutMs);

// The check at start-up: returns at once. A newer build asks the same question later; a failure
// only reaches AShowStatus (one line for the status bar). Nothing happens when no site is set.
// The request goes away with AOwner.
void StartUpdateCheck(QObject *AOwner, std::function<void(const QString &)> AShowStatus,
                      int ATimeoutMs = StartUpdateCheckTimeoutMs);
