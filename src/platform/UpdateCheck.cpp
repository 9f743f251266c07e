#include "UpdateCheck.h"
#include "store/MakerSite.h"
#include "marketdata/HttpClient.h"
#include "base/MessageService.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVersionNumber>

namespace {

// Shown in a question or on the status bar, so a long first line is cut.
constexpr int KMaxPublishedLength = 80;

QString FirstLine(const QByteArray &AText)
{
    const QString text = QString::fromUtf8(AText).trimmed();
    const int end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (end < 0 ? text : text.left(end)).trimmed().left(KMaxPublishedLength);
}

QString LeadingBuildNumber(const QString &AText)
{
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)*"));
    return number.match(AText).captured();
}

THttpRequest BuildTextRequest(int ATimeoutMs)
{
    THttpRequest request(QUrl(MakerPageAddress(TMakerPage::BuildText)));
    request.Accept = "text/plain";
    request.TimeoutMs = ATimeoutMs;
    return request;
}

TBuildCheck NoSite()
{
    TBuildCheck check;
    check.Version = ProgramVersionText();
    return check;
}

} // namespace

QString VersionTextOf(const QString &AVersion)
{
    QStringList parts;
    const QStringList given = AVersion.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        parts << QString::number(i < given.size() ? given[i].toUInt() : 0u);
    return parts.join(QLatin1Char('.'));
}

QString ProgramVersionText()
{
    return VersionTextOf(QStringLiteral(KIVO_VERSION));
}

QString NewerBuildQuestion(const QString &AVersion, const QString &APublished)
{
    return QStringLiteral("You have version ") + AVersion + QStringLiteral(". ") + QStringLiteral(" A newer version is available: ")
        + APublished + QStringLiteral(" Go to Download page? ");
}

TBuildCheck JudgePublishedBuild(const QString &AVersion, const QByteArray &APublishedText)
{
    TBuildCheck check;
    check.Version = AVersion;
    check.Published = FirstLine(APublishedText);
    const QString number = LeadingBuildNumber(check.Published);
    if (number.isEmpty()) {
        check.Outcome = TBuildCheck::Failed;
        check.Error = QStringLiteral("Update check failed: the update site gave no build number");
        return check;
    }
    const bool current = check.Published.startsWith(AVersion)
        || QVersionNumber::fromString(number).normalized() <= QVersionNumber::fromString(AVersion).normalized();
    check.Outcome = current ? TBuildCheck::Current : TBuildCheck::Newer;
    return check;
}

TBuildCheck JudgeReply(const QString &AVersion, const THttpResult &AReply)
{
    if (AReply.Ok())
        return JudgePublishedBuild(AVersion, AReply.Body);
    TBuildCheck check;
    check.Version = AVersion;
    check.Outcome = TBuildCheck::Failed;
    check.Error = QStringLiteral("Update check failed: ") + HttpErrorText(AReply);
    return check;
}

TBuildCheck CheckPublishedBuild(THttpClient &AClient, int ATimeoutMs)
{
    if (!HasMakerSite())
        return NoSite();
    return JudgeReply(ProgramVersionText(), AClient.Get(BuildTextRequest(ATimeoutMs)));
}

void StartPublishedBuildCheck(THttpClient &AClient, int ATimeoutMs, QObject *AContext,
                              std::function<void(const TBuildCheck &)> ADone)
{
    if (!HasMakerSite()) {
        ADone(NoSite());
        return;
    }
    const QString version = ProgramVersionText();
    AClient.GetAsync(BuildTextRequest(ATimeoutMs), AContext,
                     [version, ADone](const THttpResult &AReply) { ADone(JudgeReply(version, AReply)); });
}

bool AskToDownload(const TBuildCheck &ACheck)
{
    return Messages().MessageDlg(NewerBuildQuestion(ACheck.Version, ACheck.Published), TMsgDlgType::Information,
                                 mbYes | mbCancel)
        == mrYes;
}
