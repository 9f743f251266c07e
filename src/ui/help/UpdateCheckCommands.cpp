#include "UpdateCheckCommands.h"
#include "ui/base/UiHelpers.h"
#include "marketdata/HttpClient.h"
#include "store/MakerSite.h"
#include "platform/UpdateCheck.h"
#include "base/Errors.h"
#include "base/MessageService.h"

namespace {
void OfferDownload(const TBuildCheck &ACheck)
{
    if (AskToDownload(ACheck))
        OpenURL(MakerPageAddress(TMakerPage::Download));
}
} // namespace

bool CheckLatestBuild(int ATimeoutMs)
{
    THttpClient client;
    const TBuildCheck check = CheckPublishedBuild(client, ATimeoutMs);
    switch (check.Outcome) {
    case TBuildCheck::Failed:
        throw Exception(check.Error);
    case TBuildCheck::Newer:
        OfferDownload(check);
        return false;
    case TBuildCheck::NoSite:
        return false;
    case TBuildCheck::Current:
        break;
    }
    return true;
}

void ActionCheckForUpdatesExecute(int ATimeoutMs)
{
    if (!HasMakerSite()) {
        Messages().ShowMessage(QStringLiteral("No update site is set, so there is nothing to check."));
        return;
    }
    if (CheckLatestBuild(ATimeoutMs))
        Messages().ShowMessage(QStringLiteral("You have the latest version of this software"));
}

void StartUpdateCheck(QObject *AOwner, std::function<void(const QString &)> AShowStatus, int ATimeoutMs)
{
    if (!HasMakerSite())
        return;
    auto *client = new THttpClient(AOwner);
    StartPublishedBuildCheck(*client, ATimeoutMs, client, [client, AShowStatus](const TBuildCheck &ACheck) {
        client->deleteLater();
        if (ACheck.Outcome == TBuildCheck::Newer)
            OfferDownload(ACheck);
        else if (ACheck.Outcome == TBuildCheck::Failed && AShowStatus)
            AShowStatus(ACheck.Error);
    });
}
