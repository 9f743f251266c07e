#pragma once
#include "TestDatabase.h"
#include "store/Helpers.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Portfolios, positions and lots written straight through the data module's cursors, and readers
// of what the accounting rules stored.
class TAccountingFixture
{
public:
    // One database for a whole test program (making one takes seconds); Reset() empties it.
    TAccountingFixture() : FDb(std::make_unique<TTestDatabase>()), M(&FDb->Module()) { FDb->OpenAll(); }

    void Reset()
    {
        for (TTableCursor *c : M->FDConnection1->Cursors())
            c->Close();
        for (const char *t : { "TRANSACTIONS", "DIVIDENDS", "CASH", "URLS", "POSITIONS", "PORTFOLIOS" })
            FDb->Exec(QStringLiteral("DELETE FROM %1").arg(t));
        for (TTableCursor *c : { M->FDTablePOSITIONS, M->FDTableTRANSACTIONS }) {
            c->SetFilter(QString());
            c->SetFiltered(false);
        }
        FDb->OpenAll();
    }

    TTestDatabase &Db() { return *FDb; }
    TDataModulePortfolo &Module() { return *M; }

    int AddPortfolio(const QString &AName, const QString &ACurrency = QStringLiteral("GBP"), double ACash = 1000)
    {
        TTableCursor &p = *M->FDTablePORTFOLIOS;
        p.Append();
        p.FieldByName("PORTFOLIO_NAME").SetAsString(AName);
        p.FieldByName("CURRENCY_CODE").SetAsString(ACurrency);
        p.FieldByName("CASH").SetAsFloat(ACash);
        p.Post();
        return p.FieldByName("ID").AsInteger();
    }
    void AddPosition(const QString &ASymbol, const QString &AName = QStringLiteral("Name"),
                     const QString &ACurrency = QStringLiteral("GBP"), int AType = 0)
    {
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Append();
        p.FieldByName("SYMBOL_").SetAsString(ASymbol);
        p.FieldByName("STOCK_NAME").SetAsString(AName);
        p.FieldByName("CURRENCY_CODE").SetAsString(ACurrency);
        p.FieldByName("QUANTITY").SetAsFloat(0);
        p.FieldByName("INVESTMENT_TYPE").SetAsInteger(AType);
        p.Post();
    }
    // A lot of the current position: QUANTITY, COST and what of it is still held.
    qint64 AddLot(const QDate &ADate, double AQuantity, double ACost, double AHeld = -1, double AHoldingCost = -1)
    {
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("DATE_").SetAsDate(ADate);
        t.FieldByName("ACTIVITY").SetAsString("Buy");
        t.FieldByName("QUANTITY").SetAsFloat(AQuantity);
        t.FieldByName("COST").SetAsFloat(ACost);
        t.FieldByName("CURRENT_HOLDING").SetAsFloat(AHeld < 0 ? AQuantity : AHeld);
        t.FieldByName("HOLDING_COST").SetAsFloat(AHoldingCost < 0 ? ACost : AHoldingCost);
        t.Post();
        return t.FieldByName("ID").AsLargeInt();
    }
    void AddSaleRow(const QDate &ADate, double AQuantity, double AProceeds, double ARealised)
    {
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("DATE_").SetAsDate(ADate);
        t.FieldByName("ACTIVITY").SetAsString("Sell");
        t.FieldByName("QUANTITY").SetAsFloat(-AQuantity);
        t.FieldByName("PROCEEDS").SetAsFloat(AProceeds);
        t.FieldByName("REALISED_GAIN").SetAsFloat(ARealised);
        t.FieldByName("CURRENT_HOLDING").SetAsFloat(0);
        t.FieldByName("HOLDING_COST").SetAsFloat(0);
        t.Post();
    }
    void AddCash(const QDate &ADate, const QString &ADescription, double AReceipt, double APayment)
    {
        TTableCursor &c = *M->FDTableCASH;
        c.Append();
        c.FieldByName("DATE_").SetAsDate(ADate);
        c.FieldByName("DESCRIPTION").SetAsString(ADescription);
        if (AReceipt != 0)
            c.FieldByName("RECEIPT").SetAsFloat(AReceipt);
        if (APayment != 0)
            c.FieldByName("PAYMENT").SetAsFloat(APayment);
        c.Post();
    }
    void AddDividendRow(const QDate &ADate, double ANet)
    {
        TTableCursor &d = *M->FDTableDIVIDENDS;
        d.Append();
        d.FieldByName("DATE_").SetAsDate(ADate);
        d.FieldByName("NETCASH").SetAsFloat(ANet);
        d.Post();
    }

    // Field of the current row of a cursor.
    static QVariant Field(TTableCursor *ACursor, const char *AName) { return ACursor->FieldByName(AName).Value(); }
    QVariant Position(const char *AName) { return Field(M->FDTablePOSITIONS, AName); }
    QVariant Portfolio(const char *AName) { return Field(M->FDTablePORTFOLIOS, AName); }
    // Money or quantity of the current row as a double, null as 0.
    double PositionNumber(const char *AName) { return FloatOrZero(M->FDTablePOSITIONS->FieldByName(AName)); }

    // Rows of one query as "a|b|c" lines, for comparing whole tables.
    QStringList Rows(const QString &ASql)
    {
        QSqlQuery q(M->FDConnection1->Db());
        if (!q.exec(ASql))
            qFatal("%s", qPrintable(ASql));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i)                                   ? QStringLiteral("null")
                          : q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'g', 12)
                                                                     : q.value(i).toString().trimmed());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Every accounting table, whole.
    QStringList Snapshot()
    {
        QStringList out;
        for (const char *t : { "PORTFOLIOS", "POSITIONS", "TRANSACTIONS", "DIVIDENDS", "CASH", "URLS" })
            out << QStringLiteral("== %1").arg(t) << Rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(t));
        return out;
    }

private:
    std::unique_ptr<TTestDatabase> FDb;
    TDataModulePortfolo *M;
};

// A test program over one accounting fixture: made once (a database takes seconds) and emptied
// before each case. Cases that need more before them extend init() and call this one first.
class TAccountingTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<TAccountingFixture> F;
    TDataModulePortfolo *M = nullptr;

protected slots:
    void initTestCase()
    {
        F = std::make_unique<TAccountingFixture>();
        M = &F->Module();
    }
    void cleanupTestCase() { F.reset(); }
    void init() { F->Reset(); }
};

