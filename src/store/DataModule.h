#pragma once
#include "Connection.h"
#include "Cursor.h"
#include "ColumnNames.h"
#include "CursorGuards.h"
#include "ScriptRunner.h"
#include <QObject>
#include <QStringList>

// Binds a view or handler to a cursor, like a data source: DataChange fires whenever the cursor's
// current row moves or its data changes.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(const QString &AName, QObject *AParent = nullptr);
    void SetDataSet(TTableCursor *ADataSet);
    TTableCursor *DataSet() const { return FDataSet; }

signals:
    void DataChange();

private:
    TTableCursor *FDataSet = nullptr;
    QMetaObject::Connection FLink;
};

// The shared data module: the connection to PORTFOLIO.FDB, the script runner and every cursor.
class TDataModulePortfolo : public QObject
{
    Q_OBJECT
public:
    // ADataFolder ends with a separator; the database is ADataFolder + "PORTFOLIO.FDB".
    explicit TDataModulePortfolo(const QString &ADataFolder, QObject *AParent = nullptr);
    ~TDataModulePortfolo() override;

    TConnection *FDConnection1;
    TSqlScript *FDScript1;

    TTableCursor *FDTableSETTINGS;
    TTableCursor *FDTableEXCHANGES;
    TTableCursor *FDTablePORTFOLIOS;
    TTableCursor *FDTablePOSITIONS;
    TTableCursor *FDTableTRANSACTIONS;
    TTableCursor *FDTableDIVIDENDS;
    TTableCursor *FDTableCASH;
    TTableCursor *FDTablePOSITIONURLS;
    TTableCursor *FDTableWATCHLIST;
    TTableCursor *FDTableWATCHLISTURLS;
    TTableCursor *FDTableALLPORTFOLIOS;
    TTableCursor *FDTableALLPOSITIONS;
    TTableCursor *FDTableAllURLs;
    TTableCursor *FDTableTmpPORTFOLIOS;
    TTableCursor *FDTableTmpPOSITIONS;

    // The cursors by what they hold.
    TTableCursor &Portfolios() const { return *FDTablePORTFOLIOS; }
    TTableCursor &Positions() const { return *FDTablePOSITIONS; }
    TTableCursor &Transactions() const { return *FDTableTRANSACTIONS; }
    TTableCursor &Dividends() const { return *FDTableDIVIDENDS; }
    TTableCursor &Cash() const { return *FDTableCASH; }
    TTableCursor &PositionUrls() const { return *FDTablePOSITIONURLS; }
    TTableCursor &WatchList() const { return *FDTableWATCHLIST; }
    TTableCursor &WatchListUrls() const { return *FDTableWATCHLISTURLS; }
    TTableCursor &Exchanges() const { return *FDTableEXCHANGES; }

    TDataSource *DataSourcePORTFOLIOS;
    TDataSource *DataSourcePOSITIONS;
    TDataSource *DataSourceWATCHLIST;

    // Suffix of the current portfolio's default exchange, or empty.
    QString FDefaultExchange;

    void DataModuleCreate(const QString &ADataFolder);
    void DataSourcePORTFOLIOSDataChange();
    QString CheckDefaultExchange(const QString &APortfolioSymbol) const;
    int IdOfPortfolio(const QString &APortfolioName);
    void ListPortfolios(QStringList &AList, bool AExcludeCurrent);

    // Re-reads every open cursor, masters first (after a rollback the rows in memory are stale).
    void RefreshOpenCursors();

signals:
    // The current portfolio's currency, whenever the current portfolio row changes.
    void PortfolioCurrencyChanged(const QString &ACurrencyCode);

private:
    TTableCursor *MakeCursor(const QString &AName, const QString &ATable, const QString &AIndex,
                             const QString &AUpdateKey, const QString &AGenerator);
};

// The program's shared store, for code that does not have it handed down. Both are set once, by
// the composition root (src/app/main.cpp) before the main window exists, and by the test
// database in tests.
// Path of the data folder, ending with a separator.
extern QString DataFolder;
// The one data module of the process; cleared when it is destroyed.
extern TDataModulePortfolo *DataModulePortfolo;

// Database password: a per-user setting outside the database, "plumbrook" unless changed.
QString DatabasePassword();
