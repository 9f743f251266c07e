#include "FollowerIndexes.h"
#include "DataModule.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include <QSqlQuery>

namespace {

struct TFollowerIndex
{
    const char *Name;
    const char *Table;
    const char *Columns;
};

const TFollowerIndex KFollowerIndexes[] = {
    { "IX_POSITIONS_PORTFOLIO", "POSITIONS", "PORTFOLIO_ID, SYMBOL_" },
    { "IX_TRANSACTIONS_POSITION", "TRANSACTIONS", "PORTFOLIO_ID, SYMBOL_" },
    { "IX_DIVIDENDS_POSITION", "DIVIDENDS", "PORTFOLIO_ID, SYMBOL_" },
    { "IX_CASH_PORTFOLIO", "CASH", "PORTFOLIO_ID" },
};

bool IndexExists(TConnection &AConnection, const QString &AName)
{
    QSqlQuery q(AConnection.Db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"));
    q.addBindValue(AName);
    if (!q.exec() || !q.next())
        RaiseSqlError(QStringLiteral("Cannot read the indexes"), q.lastError());
    return q.value(0).toInt() > 0;
}

} // namespace

void UpgradeFollowerIndexes(TDataModulePortfolo &AModule)
{
    TConnection &connection = *AModule.FDConnection1;
    for (const TFollowerIndex &index : KFollowerIndexes) {
        try {
            connection.Open();
            if (IndexExists(connection, QString::fromLatin1(index.Name)))
                continue;
            AModule.FDScript1->ExecuteAll({ QStringLiteral("SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;"),
                                            QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                                                .arg(QLatin1String(index.Name), QLatin1String(index.Table), QLatin1String(index.Columns)),
                                            QStringLiteral("COMMIT;") });
        } catch (const Exception &e) {
            Messages().ShowMessage(e.Message());
        }
    }
}
