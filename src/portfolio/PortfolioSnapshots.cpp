#include "PortfolioSnapshots.h"
#include "store/Connection.h"
#include <QSqlQuery>

void WritePortfolioSnapshots(TConnection &AConnection, const QDate &ADay, const QString &ALocalCurrencyCode)
{
    // A database whose upgrade could not add the table (shown at start-up) keeps its totals without.
    if (AConnection.TableColumns(QStringLiteral("PORTFOLIO_SNAPSHOTS")).isEmpty())
        return;
    // One statement copies the columns inside the engine, so the snapshot equals the totals exactly.
    QSqlQuery q(AConnection.Db());
    q.prepare(QStringLiteral(
        "MERGE INTO PORTFOLIO_SNAPSHOTS s "
        "USING (SELECT ID, CURRENCY_CODE, MARKET_VALUE, CASH, COST, LOCAL_MKT_VALUE, LOCAL_CASH, LOCAL_COST "
        "       FROM PORTFOLIOS) p "
        "ON s.PORTFOLIO_ID = p.ID AND s.DATE_ = CAST(? AS DATE) "
        "WHEN MATCHED THEN UPDATE SET CURRENCY_CODE = p.CURRENCY_CODE, MARKET_VALUE = p.MARKET_VALUE, "
        "  CASH = p.CASH, COST = p.COST, LOCAL_CURRENCY_CODE = CAST(? AS VARCHAR(3)), "
        "  LOCAL_MKT_VALUE = p.LOCAL_MKT_VALUE, LOCAL_CASH = p.LOCAL_CASH, LOCAL_COST = p.LOCAL_COST "
        "WHEN NOT MATCHED THEN INSERT (PORTFOLIO_ID, DATE_, CURRENCY_CODE, MARKET_VALUE, CASH, COST, "
        "  LOCAL_CURRENCY_CODE, LOCAL_MKT_VALUE, LOCAL_CASH, LOCAL_COST) "
        "VALUES (p.ID, CAST(? AS DATE), p.CURRENCY_CODE, p.MARKET_VALUE, p.CASH, p.COST, CAST(? AS VARCHAR(3)), "
        "  p.LOCAL_MKT_VALUE, p.LOCAL_CASH, p.LOCAL_COST)"));
    q.addBindValue(ADay);
    q.addBindValue(ALocalCurrencyCode.left(3));
    q.addBindValue(ADay);
    q.addBindValue(ALocalCurrencyCode.left(3));
    if (!q.exec())
        RaiseSqlError(QStringLiteral("Cannot write the portfolio snapshots"), q.lastError());
}
