#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QObject;
class THttpClient;
struct THttpResult;

// The running build as major.minor.release.build; parts the build does not give read 0.
QString ProgramVersionText();
QString VersionTextOf(const QString &AVersion);

// The question asked when a newer build is published.
QString NewerBuildQuestion(const QString &AVersion, const QString &APublished);

// One look at the build published on the maker's site.
struct TBuildCheck
{
    enum TOutcome { NoSite, Current, Newer, Failed };
    TOutcome Outcome = NoSite;
    QString Version;     // the running build
    QString Published;   // the first line of the published text, trimmed
    QString Error;       // why it failed, for a message or the status bar
};

// Judges the published text against the running version. The build is current when the text
// begins with the version text, or when the published build number is not above the running one
// (an older build is never offered as newer). A text that does not begin with a build number (an
// error page, an empty file) fails the check.
TBuildCheck JudgePublishedBuild(const QString &AVersion, const QByteArray &APublishedText);
TBuildCheck JudgeReply(const QString &AVersion, const THttpResult &AReply);

// The check on the menu's behalf: blocks its caller while the event loop keeps running.
TBuildCheck CheckPublishedBuild(THttpClient &AClient, int ATimeoutMs);
// The check at start-up: returns at once; ADone gets the outcome later, unless AContext is gone
// (with no maker site set it runs at once with NoSite).
void StartPublishedBuildCheck(THttpClient &AClient, int ATimeoutMs, QObject *AContext,
                              std::function<void(const TBuildCheck &)> ADone);

// Asks whether to go to the download page (through the message service); true on Yes.
bool AskToDownload(const TBuildCheck &ACheck);
