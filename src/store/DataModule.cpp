/*
 * Builds the data module that owns the database connection and every table cursor, and keeps
 * helpers for the current portfolio. The constructor creates the connection, a script runner and
 * the cursors through MakeCursor, links follower cursors to their masters and attaches data
 * sources; the database path is set last, in DataModuleCreate. A change on the portfolios data
 * source refreshes FDefaultExchange and announces the currency, and CheckDefaultExchange then uses
 * that exchange for bare symbols. A rolled-back transaction makes every cursor of the connection
 * drop pending edits and re-read.
 */
#include "DataModule.h"
#include "base/Errors.h"
#include <QSettings>

// File names are appended straight to this folder, so it is expected to end with a separator.
QString DataFolder;
TDataModulePortfolo *DataModulePortfolo = nullptr;

QString DatabasePassword()
{
    QSettings s(QStringLiteral("Kivo"), QStringLiteral("KivoPortfolio"));
    // The password comes from the user settings, with a built-in default when the key is absent.
    return s.value(QStringLiteral("Database/Password"), QStringLiteral("plumbrook")).toString();
}

TDataSource::TDataSource(const QString &AName, QObject *AParent) : QObject(AParent)
{
    setObjectName(AName);
}

void TDataSource::SetDataSet(TTableCursor *ADataSet)
{
    // The previous dataset's connection is cut first, so a source reports changes of at most one
    // dataset; a null dataset leaves it unconnected.
    if (FLink)
        disconnect(FLink);
    FDataSet = ADataSet;
    if (FDataSet)
        FLink = connect(FDataSet, &TTableCursor::DataChanged, this, &TDataSource::DataChange);
}

namespace {
int GConnectionSerial = 0;
}

TDataModulePortfolo::TDataModulePortfolo(const QString &ADataFolder, QObject *AParent)
    : QObject(AParent)
{
    setObjectName(QStringLiteral("DataModulePortfolo"));
    // Each module names its connection with a fresh serial (the first module gets suffix 1), so
    // modules made in one run get distinct connection names.
    FDConnection1 = new TConnection(QStringLiteral("FB25_Embeded_%1").arg(++GConnectionSerial), this);
    FDConnection1->setObjectName(QStringLiteral("FDConnection1"));
    FDConnection1->SetUserName(QStringLiteral("sysdba"));
    FDConnection1->SetPassword(DatabasePassword());
    FDScript1 = new TSqlScript(FDConnection1, this);
    FDScript1->setObjectName(QStringLiteral("FDScript1"));

    // The MakeCursor arguments are object name, table, index fields, update key and generator;
    // with an empty generator, no generator is set.
    FDTableSETTINGS = MakeCursor(QStringLiteral("FDTableSETTINGS"), QStringLiteral("SYSTEM_SETTINGS"),
                                 QStringLiteral("USER_ID;COMPONENT;SECTION;ITEM"), QStringLiteral("USER_ID;COMPONENT;SECTION;ITEM"), {});
    FDTableEXCHANGES = MakeCursor(QStringLiteral("FDTableEXCHANGES"), QStringLiteral("EXCHANGES"),
                                  QStringLiteral("YAHOO"), QStringLiteral("YAHOO"), {});
    FDTablePORTFOLIOS = MakeCursor(QStringLiteral("FDTablePORTFOLIOS"), QStringLiteral("PORTFOLIOS"),
                                   QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("PORTFOLIOS_GEN"));
    FDTablePOSITIONS = MakeCursor(QStringLiteral("FDTablePOSITIONS"), QStringLiteral("POSITIONS"),
                                  QStringLiteral("PORTFOLIO_ID;SYMBOL_;ID"), QStringLiteral("ID"), {});
    // Positions show quantities with no decimals and last prices with four; the all-positions
    // cursor further down uses five and two.
    FDTablePOSITIONS->SetFieldScale(ColumnNames::QUANTITY, 0);
    FDTablePOSITIONS->SetFieldScale(ColumnNames::LAST_, 4);
    // Positions follow the current portfolio, with PORTFOLIO_ID matched to the portfolio's ID.
    FDTablePOSITIONS->SetMasterLink(FDTablePORTFOLIOS, QStringLiteral("PORTFOLIO_ID"), QStringLiteral("ID"));
    FDTableTRANSACTIONS = MakeCursor(QStringLiteral("FDTableTRANSACTIONS"), QStringLiteral("TRANSACTIONS"),
                                     QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"), QStringLiteral("ID"), QStringLiteral("TRANSACTIONS_GEN"));
    // Transactions and dividends follow the current position by both portfolio and symbol, so one
    // symbol held in two portfolios keeps separate rows.
    FDTableTRANSACTIONS->SetMasterLink(FDTablePOSITIONS, QStringLiteral("PORTFOLIO_ID;SYMBOL_"), QStringLiteral("PORTFOLIO_ID;SYMBOL_"));
    FDTableDIVIDENDS = MakeCursor(QStringLiteral("FDTableDIVIDENDS"), QStringLiteral("DIVIDENDS"),
                                  QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"), QStringLiteral("ID"), QStringLiteral("DIVIDENDS_GEN"));
    FDTableDIVIDENDS->SetMasterLink(FDTablePOSITIONS, QStringLiteral("PORTFOLIO_ID;SYMBOL_"), QStringLiteral("PORTFOLIO_ID;SYMBOL_"));
    FDTableCASH = MakeCursor(QStringLiteral("FDTableCASH"), QStringLiteral("CASH"),
                             QStringLiteral("PORTFOLIO_ID;DATE_;ID"), QStringLiteral("ID"), QStringLiteral("CASH_GEN"));
    FDTableCASH->SetMasterLink(FDTablePORTFOLIOS, QStringLiteral("PORTFOLIO_ID"), QStringLiteral("ID"));
    FDTablePOSITIONURLS = MakeCursor(QStringLiteral("FDTablePOSITIONURLS"), QStringLiteral("URLS"),
                                     QStringLiteral("SYMBOL_;DESCRIPTION"), QStringLiteral("SYMBOL_;DESCRIPTION"), {});
    // Position URLs are matched by symbol only, so every portfolio holding a symbol sees the same
    // URLs.
    FDTablePOSITIONURLS->SetMasterLink(FDTablePOSITIONS, QStringLiteral("SYMBOL_"), QStringLiteral("SYMBOL_"));
    FDTableWATCHLIST = MakeCursor(QStringLiteral("FDTableWATCHLIST"), QStringLiteral("WATCH_LIST"),
                                  QStringLiteral("SYMBOL_"), QStringLiteral("SYMBOL_"), {});
    FDTableWATCHLISTURLS = MakeCursor(QStringLiteral("FDTableWATCHLISTURLS"), QStringLiteral("URLS"),
                                      QStringLiteral("SYMBOL_;DESCRIPTION"), QStringLiteral("SYMBOL_;DESCRIPTION"), {});
    FDTableWATCHLISTURLS->SetMasterLink(FDTableWATCHLIST, QStringLiteral("SYMBOL_"), QStringLiteral("SYMBOL_"));
    FDTableALLPORTFOLIOS = MakeCursor(QStringLiteral("FDTableALLPORTFOLIOS"), QStringLiteral("PORTFOLIOS"),
                                      QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("PORTFOLIOS_GEN"));
    {
        // Same fields as the portfolios cursor, with DEFAULT_EXCHANGE right after CASH.
        QStringList order;
        // Example: the schema ID, DEFAULT_EXCHANGE, NAME, CASH, X gives ID, NAME, CASH,
        // DEFAULT_EXCHANGE, X. Without a CASH field, DEFAULT_EXCHANGE is left out.
        for (const TFieldDef &d : SchemaFields(QStringLiteral("PORTFOLIOS")))
            if (d.Name != QLatin1String("DEFAULT_EXCHANGE")) {
                order << d.Name;
                if (d.Name == QLatin1String("CASH"))
                    order << QStringLiteral("DEFAULT_EXCHANGE");
            }
        FDTableALLPORTFOLIOS->SetFieldOrder(order);
    }
    FDTableALLPOSITIONS = MakeCursor(QStringLiteral("FDTableALLPOSITIONS"), QStringLiteral("POSITIONS"),
                                     QStringLiteral("PORTFOLIO_ID;SYMBOL_"), QStringLiteral("PORTFOLIO_ID;SYMBOL_"), {});
    FDTableALLPOSITIONS->SetFieldScale(ColumnNames::QUANTITY, 5);
    FDTableALLPOSITIONS->SetFieldScale(ColumnNames::LAST_, 2);
    FDTableAllURLs = MakeCursor(QStringLiteral("FDTableAllURLs"), QStringLiteral("URLS"), QStringLiteral("SYMBOL_"), {}, {});
    FDTableTmpPORTFOLIOS = MakeCursor(QStringLiteral("FDTableTmpPORTFOLIOS"), QStringLiteral("PORTFOLIOS"),
                                      QStringLiteral("ID"), QStringLiteral("ID"), {});
    FDTableTmpPORTFOLIOS->SetFieldDefs({});
    FDTableTmpPOSITIONS = MakeCursor(QStringLiteral("FDTableTmpPOSITIONS"), QStringLiteral("POSITIONS"),
                                     QStringLiteral("PORTFOLIO_ID;SYMBOL_"), QStringLiteral("PORTFOLIO_ID;SYMBOL_"), {});
    FDTableTmpPOSITIONS->SetFieldDefs({});

    DataSourcePORTFOLIOS = new TDataSource(QStringLiteral("DataSourcePORTFOLIOS"), this);
    DataSourcePORTFOLIOS->SetDataSet(FDTablePORTFOLIOS);
    DataSourcePOSITIONS = new TDataSource(QStringLiteral("DataSourcePOSITIONS"), this);
    DataSourcePOSITIONS->SetDataSet(FDTablePOSITIONS);
    DataSourceWATCHLIST = new TDataSource(QStringLiteral("DataSourceWATCHLIST"), this);
    DataSourceWATCHLIST->SetDataSet(FDTableWATCHLIST);
    connect(DataSourcePORTFOLIOS, &TDataSource::DataChange, this, &TDataModulePortfolo::DataSourcePORTFOLIOSDataChange);

    connect(FDConnection1, &TConnection::TransactionRolledBack, this, [this] {
        // Runs while a failure unwinds; the failure itself is what gets reported.
        try {
            RefreshOpenCursors();
        } catch (...) {
        }
    });

    DataModuleCreate(ADataFolder);
}

TDataModulePortfolo::~TDataModulePortfolo()
{
    // Only the module the global points at clears it, so destroying another instance leaves the
    // global alone.
    if (DataModulePortfolo == this)
        DataModulePortfolo = nullptr;
}

TTableCursor *TDataModulePortfolo::MakeCursor(const QString &AName, const QString &ATable, const QString &AIndex,
                                              const QString &AUpdateKey, const QString &AGenerator)
{
    // Each cursor is created with the module as parent and gets the schema's field definitions for
    // ATable.
    auto *c = new TTableCursor(FDConnection1, AName, ATable, this);
    c->SetFieldDefs(SchemaFields(ATable));
    c->SetIndexFieldNames(AIndex);
    c->SetUpdateKey(AUpdateKey);
    if (!AGenerator.isEmpty())
        c->SetGenerator(AGenerator);
    return c;
}

void TDataModulePortfolo::DataModuleCreate(const QString &ADataFolder)
{
    FDConnection1->SetDatabase(ADataFolder + QStringLiteral("PORTFOLIO.FDB"));
}

void TDataModulePortfolo::DataSourcePORTFOLIOSDataChange()
{
    TTableCursor *p = FDTablePORTFOLIOS;
    const bool hasRow = p->Active() && !p->IsEmpty();
    // Without a current row, the default exchange and the announced currency are empty.
    const QString exchange = hasRow ? p->FieldByName(ColumnNames::DEFAULT_EXCHANGE).AsString() : QString();
    const int space = exchange.indexOf(QLatin1Char(' '));
    // Only the text before the first space is kept: "ABC rest" gives "ABC", and text without a
    // space is kept whole.
    FDefaultExchange = space < 0 ? exchange : exchange.left(space);
    emit PortfolioCurrencyChanged(hasRow ? p->FieldByName(ColumnNames::CURRENCY_CODE).AsString() : QString());
}

QString TDataModulePortfolo::CheckDefaultExchange(const QString &APortfolioSymbol) const
{
    // Example: with the default "ABC", "XYZ" becomes "XYZ.ABC" and "XYZ.DEF" stays as it is; an
    // empty default changes nothing.
    if (APortfolioSymbol.contains(QLatin1Char('.')) || FDefaultExchange.isEmpty())
        return APortfolioSymbol;
    return APortfolioSymbol + QLatin1Char('.') + FDefaultExchange;
}

int TDataModulePortfolo::IdOfPortfolio(const QString &APortfolioName)
{
    // The guard opens the cursor and closes it again on return if it was closed, including on the
    // not-found return.
    TCursorOpened opened(*FDTableALLPORTFOLIOS);
    if (!FDTableALLPORTFOLIOS->Locate(ColumnNames::PORTFOLIO_NAME, APortfolioName))
        return -1;
    return FDTableALLPORTFOLIOS->FieldByName(ColumnNames::ID).AsInteger();
}

void TDataModulePortfolo::ListPortfolios(QStringList &AList, bool AExcludeCurrent)
{
    QStringList names;
    FDTableALLPORTFOLIOS->Open();
    // Refresh re-reads the rows, so names added since the last read are listed.
    FDTableALLPORTFOLIOS->Refresh();
    for (FDTableALLPORTFOLIOS->First(); !FDTableALLPORTFOLIOS->Eof(); FDTableALLPORTFOLIOS->Next())
        names << FDTableALLPORTFOLIOS->FieldByName(ColumnNames::PORTFOLIO_NAME).AsString();
    // The cursor is closed afterwards whether or not it was open on entry.
    FDTableALLPORTFOLIOS->Close();
    if (AExcludeCurrent && FDTablePORTFOLIOS->Active() && !FDTablePORTFOLIOS->IsEmpty())
        names.removeOne(FDTablePORTFOLIOS->FieldByName(ColumnNames::PORTFOLIO_NAME).AsString());
    // AList is assigned only when the names differ, so an unchanged list is not touched.
    if (names != AList)
        AList = names;
}

void TDataModulePortfolo::RefreshOpenCursors()
{
    // Edits pending when the transaction was undone belong to it: drop them, then re-read,
    // masters first (their followers re-read with them).
    for (TTableCursor *c : FDConnection1->Cursors())
        c->Cancel();
    for (TTableCursor *c : FDConnection1->Cursors())
        if (c->Active() && !c->Master())
            c->Refresh();
    // A follower whose master is closed is not refreshed.
    for (TTableCursor *c : FDConnection1->Cursors())
        if (c->Active() && c->Master() && c->Master()->Active())
            c->Refresh();
}
