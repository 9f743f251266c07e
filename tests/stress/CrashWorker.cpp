// The child of the crash harness (tst_crashes): does one kind of real work on a real database over
// and over until it is killed, saying on standard output what it has begun and what it has committed.
//
//   kivo_crashworker writeback|import|save|backup DATAFOLDER
//
// Lines: "ready" once set up, then "begin N" and "commit N" around each unit of work.
#include "CrashWork.h"
#include "accounting/CurrencyRules.h"
#include "accounting/PositionRules.h"
#include "accounting/TransactionPosting.h"
#include "base/Errors.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Backup.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include "store/StartUp.h"
#include <QCoreApplication>
#include <cstdio>

using namespace CrashWork;

namespace {

void Say(const QString &ALine)
{
    std::printf("%s\n", qPrintable(ALine));
    std::fflush(stdout);
}

void OpenCursors(TDataModulePortfolo &M)
{
    M.FDConnection1->Open();
    M.FDTableSETTINGS->Open();
    for (TTableCursor *c : { M.FDTablePORTFOLIOS, M.FDTablePOSITIONS, M.FDTableTRANSACTIONS, M.FDTableCASH,
                             M.FDTableDIVIDENDS })
        c->Open();
}

// Every position's price moves on to the next round, in one write-back each time.
void WriteBackRounds(TDataModulePortfolo &M)
{
    OpenCursors(M);
    TQuoteGrabber book;
    book.SetDataSet(M.FDTablePOSITIONS);
    InstallCurrencyConversions(book.CurrencyConverter());
    TTableCursor &portfolios = *M.FDTablePORTFOLIOS;
    TTableCursor &positions = *M.FDTablePOSITIONS;
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
        for (positions.First(); !positions.Eof(); positions.Next())
            book.ReadQuoteFromDataSet(portfolios.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString());
    portfolios.First();
    positions.First();
    int round = RoundOfPrice(IndexOfSymbol(positions.FieldByName(QStringLiteral("SYMBOL_")).AsString()),
                             positions.FieldByName(QStringLiteral("LAST_")).AsFloat());
    Say(QStringLiteral("ready"));
    for (;;) {
        ++round;
        for (int i = 0; i < book.QuoteCount(); ++i) {
            TStockQuote *q = book.Quotes(i);
            q->Price = Price(IndexOfSymbol(q->PortfolioSymbol), round);
            q->Change = 0.01;
            q->UpdateSuccess = true;
        }
        Say(QStringLiteral("begin %1").arg(round));
        WriteQuotesToPositions(book, true);
        Say(QStringLiteral("commit %1").arg(round));
    }
}

// The legacy import the harness put in place, once.
void Import()
{
    Say(QStringLiteral("ready"));
    Say(QStringLiteral("begin 1"));
    UpgradeDatabase();
    Say(QStringLiteral("commit 1"));
}

// Buys and sales through the transaction Save, each with its lots, sale row and cash row.
void Saves(TDataModulePortfolo &M)
{
    OpenCursors(M);
    TTableCursor &positions = *M.FDTablePOSITIONS;
    TTableCursor &transactions = *M.FDTableTRANSACTIONS;
    int k = 0;
    for (positions.First(); !positions.Eof(); positions.Next())
        k += transactions.RecordCount();
    Say(QStringLiteral("ready"));
    for (;; ++k) {
        TTransactionEntry entry;
        entry.Symbol = Symbol(k % SaveSymbols);
        entry.Name = QStringLiteral("Name");
        const bool held = positions.Locate(QStringLiteral("SYMBOL_"), entry.Symbol);
        const double holding = held ? positions.FieldByName(QStringLiteral("QUANTITY")).AsFloat() : 0;
        entry.Kind = k % 3 == 2 && holding >= SellQuantity ? tkSell : tkBuy;
        entry.Quantity = entry.Kind == tkSell ? SellQuantity : BuyQuantity;
        entry.Price = SavePrice;
        entry.Date = QDate(2020, 1, 1).addDays(k);
        entry.Commission = TMoney::FromDouble(SaveCommission);
        entry.Total = TransactionTotal(entry.Kind, TMoney::FromDouble(entry.Quantity * entry.Price), entry.Commission, TMoney());
        entry.StockCurrencyCode = QStringLiteral("GBP");
        Say(QStringLiteral("begin %1").arg(k));
        PostTransaction(entry, TNewPositionValues{ SavePrice, QString(), QString(), QStringLiteral("GBP") });
        Say(QStringLiteral("commit %1").arg(k));
    }
}

// Start-up's backup: the database changes a little between two backups, as it does between starts,
// and nothing is connected while the copies rotate.
void Backups(TDataModulePortfolo &M)
{
    M.FDConnection1->Open();
    M.FDTableSETTINGS->Open();
    int round = ReadSettingInt(QStringLiteral("Crash"), QStringLiteral("Round"), 0);
    M.FDConnection1->Close();
    Say(QStringLiteral("ready"));
    for (;;) {
        ++round;
        Say(QStringLiteral("begin %1").arg(round));
        M.FDConnection1->Open();
        M.FDTableSETTINGS->Open();
        WriteSettingInt(QStringLiteral("Crash"), QStringLiteral("Round"), round);
        M.FDConnection1->Close();
        BackupDatabase();
        Say(QStringLiteral("commit %1").arg(round));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kivo_crashworker writeback|import|save|backup DATAFOLDER\n");
        return 2;
    }
    const QString operation = args.at(1);
    DataFolder = args.at(2).endsWith(QLatin1Char('/')) ? args.at(2) : args.at(2) + QLatin1Char('/');
    TDataModulePortfolo module(DataFolder);
    DataModulePortfolo = &module;
    InstallPositionRules(module);
    try {
        if (operation == QLatin1String("writeback"))
            WriteBackRounds(module);
        else if (operation == QLatin1String("import"))
            Import();
        else if (operation == QLatin1String("save"))
            Saves(module);
        else if (operation == QLatin1String("backup"))
            Backups(module);
        else
            throw Exception(QStringLiteral("unknown operation ") + operation);
    } catch (const Exception &e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
