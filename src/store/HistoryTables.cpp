#include "HistoryTables.h"
#include "DataModule.h"
#include "base/Errors.h"
#include "base/MessageService.h"

namespace {

struct THistoryTable
{
    const char *Name;
    QStringList Definition;
};

const THistoryTable &SnapshotsTable()
{
    static const THistoryTable table = {
        "PORTFOLIO_SNAPSHOTS",
        { QStringLiteral("CREATE TABLE PORTFOLIO_SNAPSHOTS ("),
          QStringLiteral("  PORTFOLIO_ID        INTEGER NOT NULL,"),
          QStringLiteral("  DATE_               DATE NOT NULL,"),
          QStringLiteral("  CURRENCY_CODE       VARCHAR(3),"),
          QStringLiteral("  MARKET_VALUE        DECIMAL(18,4),"),
          QStringLiteral("  CASH                DECIMAL(18,4),"),
          QStringLiteral("  COST                DECIMAL(18,4),"),
          QStringLiteral("  LOCAL_CURRENCY_CODE VARCHAR(3),"),
          QStringLiteral("  LOCAL_MKT_VALUE     DECIMAL(18,4),"),
          QStringLiteral("  LOCAL_CASH          DECIMAL(18,4),"),
          QStringLiteral("  LOCAL_COST          DECIMAL(18,4),"),
          QStringLiteral("  CONSTRAINT PK_PORTFOLIO_SNAPSHOTS PRIMARY KEY (PORTFOLIO_ID, DATE_)"),
          QStringLiteral(");") } };
    return table;
}

const THistoryTable &PriceHistoryTable()
{
    static const THistoryTable table = {
        "PRICE_HISTORY",
        { QStringLiteral("CREATE TABLE PRICE_HISTORY ("),
          QStringLiteral("  SYMBOL_       VARCHAR(30) NOT NULL,"),
          QStringLiteral("  DATE_         DATE NOT NULL,"),
          QStringLiteral("  CLOSE_PRICE   DECIMAL(18,4),"),
          QStringLiteral("  CURRENCY_CODE VARCHAR(3),"),
          QStringLiteral("  CONSTRAINT PK_PRICE_HISTORY PRIMARY KEY (SYMBOL_, DATE_)"),
          QStringLiteral(");") } };
    return table;
}

// When each price was fetched, and the last exchange rates of each base currency.
const THistoryTable &PriceUpdatesTable()
{
    static const THistoryTable table = {
        "PRICE_UPDATES",
        { QStringLiteral("CREATE TABLE PRICE_UPDATES ("),
          QStringLiteral("  LIST_NAME  VARCHAR(31) NOT NULL,"),
          QStringLiteral("  SYMBOL_    VARCHAR(16) NOT NULL,"),
          QStringLiteral("  UPDATED_AT TIMESTAMP NOT NULL,"),
          QStringLiteral("  CONSTRAINT PK_PRICE_UPDATES PRIMARY KEY (LIST_NAME, SYMBOL_)"),
          QStringLiteral(");") } };
    return table;
}

const THistoryTable &ExchangeRatesTable()
{
    static const THistoryTable table = {
        "EXCHANGE_RATES",
        { QStringLiteral("CREATE TABLE EXCHANGE_RATES ("),
          QStringLiteral("  BASE_CODE     VARCHAR(3) NOT NULL,"),
          QStringLiteral("  CURRENCY_CODE VARCHAR(3) NOT NULL,"),
          QStringLiteral("  RATE          DOUBLE PRECISION NOT NULL,"),
          QStringLiteral("  RATE_DATE     DATE NOT NULL,"),
          QStringLiteral("  FETCHED_AT    TIMESTAMP NOT NULL,"),
          QStringLiteral("  CONSTRAINT PK_EXCHANGE_RATES PRIMARY KEY (BASE_CODE, CURRENCY_CODE)"),
          QStringLiteral(");") } };
    return table;
}

} // namespace

void UpgradeHistoryTables(TDataModulePortfolo &AModule)
{
    TConnection &connection = *AModule.FDConnection1;
    for (const THistoryTable *table : { &SnapshotsTable(), &PriceHistoryTable(), &PriceUpdatesTable(), &ExchangeRatesTable() }) {
        try {
            connection.Open();
            if (!connection.TableColumns(QString::fromLatin1(table->Name)).isEmpty())
                continue;
            QStringList script = { QStringLiteral("SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;") };
            script << table->Definition << QStringLiteral("COMMIT;");
            AModule.FDScript1->ExecuteAll(script);
        } catch (const Exception &e) {
            Messages().ShowMessage(e.Message());
        }
    }
}
