// Measures the cursor layer on a database of realistic size: opening, the walk over every
// position of every portfolio (as the totals do), and a write-back of every position in one
// transaction (as a price update does).
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>

namespace {

// Process CPU time: the embedded engine runs in-process, so this is the cost of the work itself,
// whatever else the machine is doing.
double CpuMs()
{
    return std::clock() * 1000.0 / CLOCKS_PER_SEC;
}

double GCpuStart = 0;

void Report(const char *AWhat, qint64 ANanoseconds, int ACount)
{
    const double cpu = CpuMs() - GCpuStart;
    std::printf("%-46s wall %8.1f ms  cpu %8.1f ms  (%d rows, %.1f us cpu/row)\n", AWhat, ANanoseconds / 1e6, cpu,
                ACount, ACount ? cpu * 1000.0 / ACount : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int portfolios = 10, positionsEach = 100, transactionsEach = 10;
    TTestDatabase db;
    TDataModulePortfolo &m = db.Module();
    m.FDConnection1->Open();
    {
        TTransactionGuard guard(m.FDConnection1);
        QSqlQuery q(m.FDConnection1->Db());
        for (int p = 1; p <= portfolios; ++p) {
            q.exec(QStringLiteral("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (%1, 'P%1', 'GBP')").arg(p));
            for (int s = 0; s < positionsEach; ++s) {
                q.exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, LAST_, MARKET_VALUE) "
                                      "VALUES (%1, 'S%2', 'Stock %2', 100, 1.5, 150)").arg(p).arg(s));
                for (int t = 0; t < transactionsEach; ++t)
                    q.exec(QStringLiteral("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, QUANTITY, PRICE) "
                                          "VALUES (GEN_ID(TRANSACTIONS_GEN, 1), %1, 'S%2', DATE '2024-01-01' + %3, 10, 1.5)")
                               .arg(p).arg(s).arg(t));
            }
        }
        guard.Commit();
    }
    QElapsedTimer timer;

    timer.start();
    GCpuStart = CpuMs();
    db.OpenAll();
    Report("open the main cursors", timer.nsecsElapsed(), portfolios);

    timer.restart();
    GCpuStart = CpuMs();
    int walked = 0;
    double sum = 0;
    TTableCursor &pf = *m.FDTablePORTFOLIOS, &pos = *m.FDTablePOSITIONS;
    for (pf.First(); !pf.Eof(); pf.Next())
        for (pos.First(); !pos.Eof(); pos.Next(), ++walked)
            sum += pos.FieldByName(QStringLiteral("MARKET_VALUE")).AsFloat();
    Report("walk all positions (transactions follow)", timer.nsecsElapsed(), walked);

    m.FDTableTRANSACTIONS->Close();
    timer.restart();
    GCpuStart = CpuMs();
    walked = 0;
    for (pf.First(); !pf.Eof(); pf.Next())
        for (pos.First(); !pos.Eof(); pos.Next(), ++walked)
            sum += pos.FieldByName(QStringLiteral("MARKET_VALUE")).AsFloat();
    Report("walk all positions (followers closed)", timer.nsecsElapsed(), walked);

    timer.restart();
    GCpuStart = CpuMs();
    int written = 0;
    {
        TTransactionGuard guard(m.FDConnection1);
        pf.DisableControls();
        pos.DisableControls();
        for (pf.First(); !pf.Eof(); pf.Next())
            for (pos.First(); !pos.Eof(); pos.Next(), ++written) {
                pos.Edit();
                pos.FieldByName(QStringLiteral("LAST_")).SetAsFloat(1.75);
                pos.FieldByName(QStringLiteral("MARKET_VALUE")).SetAsFloat(175);
                pos.Post();
            }
        pos.EnableControls();
        pf.EnableControls();
        guard.Commit();
    }
    Report("write back every position in one transaction", timer.nsecsElapsed(), written);
    std::printf("(checksum %.0f)\n", sum);
    return 0;
}
