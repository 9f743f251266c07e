// Measures the charts page on a large book: 5,000 positions in 10 portfolios, a purchase and a cash
// row each, and five years of daily snapshots of every portfolio. The figure is the time from
// "the data changed" to both pages painted: reading the figures, building the donuts and the
// value lines, and drawing them into images. Best of several runs.
#include "TestDatabase.h"
#include "portfolio/AllocationFigures.h"
#include "portfolio/ValueHistory.h"
#include "ui/charts/ChartImageView.h"
#include "ui/charts/ChartsFrame.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>

namespace {

constexpr int KPortfolios = 10;
constexpr int KPositions = 5000;
constexpr int KDays = 5 * 365 + 1;
constexpr int KRuns = 5;

void Exec(QSqlQuery &AQuery)
{
    if (!AQuery.exec())
        qFatal("%s", qPrintable(AQuery.lastError().text()));
}

void FillBook(TTestDatabase &ADb, const QDate &AToday)
{
    TConnection &c = *ADb.Module().FDConnection1;
    c.Open();
    TTransactionGuard guard(&c);
    QSqlQuery q(c.Db());
    const char *currencies[] = { "GBP", "USD", "EUR" };
    const char *trading[] = { "GBp", "USD", "EUR", "GBP" };
    for (int p = 1; p <= KPortfolios; ++p) {
        q.prepare("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, MARKET_VALUE, LOCAL_MKT_VALUE) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(p);
        q.addBindValue(QStringLiteral("Portfolio %1").arg(p));
        q.addBindValue(QString::fromLatin1(currencies[p % 3]));
        const double value = 1000.0 * KPositions / KPortfolios;
        q.addBindValue(value);
        q.addBindValue(value * 0.9);
        Exec(q);
        q.prepare("INSERT INTO PORTFOLIO_SNAPSHOTS (PORTFOLIO_ID, DATE_, CURRENCY_CODE, MARKET_VALUE, CASH, COST, "
                  "LOCAL_CURRENCY_CODE, LOCAL_MKT_VALUE, LOCAL_CASH, LOCAL_COST) VALUES (?, ?, ?, ?, 0, 0, 'GBP', ?, 0, 0)");
        for (int d = KDays - 1; d >= 0; --d) {
            const double v = value * (0.6 + 0.4 * (KDays - d) / KDays);
            q.addBindValue(p);
            q.addBindValue(AToday.addDays(-d));
            q.addBindValue(QString::fromLatin1(currencies[p % 3]));
            q.addBindValue(v);
            q.addBindValue(v * 0.9);
            Exec(q);
        }
    }
    QSqlQuery position(c.Db()), transaction(c.Db()), cash(c.Db());
    position.prepare("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, INVESTMENT_TYPE, "
                     "QUANTITY, MARKET_VALUE) VALUES (?, ?, ?, ?, ?, ?, 100, ?)");
    transaction.prepare("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, COST) "
                        "VALUES (GEN_ID(TRANSACTIONS_GEN, 1), ?, ?, ?, 'Buy', 100, ?)");
    cash.prepare("INSERT INTO CASH (ID, PORTFOLIO_ID, DATE_, DESCRIPTION, PAYMENT) VALUES (GEN_ID(CASH_GEN, 1), ?, ?, 'Buy', ?)");
    for (int i = 0; i < KPositions; ++i) {
        const int portfolio = 1 + i % KPortfolios;
        const QString symbol = QStringLiteral("S%1").arg(i);
        position.addBindValue(portfolio);
        position.addBindValue(symbol);
        position.addBindValue(QStringLiteral("Stock %1").arg(i));
        position.addBindValue(QString::fromLatin1(trading[i % 4]));
        position.addBindValue(QStringLiteral("Sector %1").arg(i % 20));
        position.addBindValue(2 + i % 4);
        position.addBindValue(500.0 + (i * 37) % 1000);
        Exec(position);
        const QDate bought = AToday.addDays(-(i * 7919) % (KDays - 1));
        transaction.addBindValue(portfolio);
        transaction.addBindValue(symbol);
        transaction.addBindValue(bought);
        transaction.addBindValue(400.0 + i % 300);
        Exec(transaction);
        cash.addBindValue(portfolio);
        cash.addBindValue(bought);
        cash.addBindValue(400.0 + i % 300);
        Exec(cash);
    }
    guard.Commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDate today = QDate::currentDate();
    TTestDatabase db;
    FillBook(db, today);
    db.OpenAll();

    TChartsContext context;
    context.LocalCurrencyCode = [] { return QStringLiteral("GBP"); };
    context.ToLocal = [](const QString &ACode, TMoney AValue) {
        return ACode == QLatin1String("USD") ? AValue * 0.79 : ACode == QLatin1String("EUR") ? AValue * 0.86 : AValue;
    };
    context.ViewFilter = [] { return 0; };
    TFrameCharts frame(db.Module(), context);
    frame.resize(1400, 900);
    frame.show();
    QCoreApplication::processEvents();
    // The value line over all five years, the heaviest choice.
    frame.ButtonRangeAll->click();

    qint64 figures = std::numeric_limits<qint64>::max();
    qint64 drawing = std::numeric_limits<qint64>::max();
    QElapsedTimer timer;
    for (int run = 0; run < KRuns; ++run) {
        timer.start();
        TValueHistoryRequest request;
        request.LocalCurrencyCode = QStringLiteral("GBP");
        request.ToLocal = context.ToLocal;
        const TAllocation allocation = ReadAllocation(*db.Module().FDConnection1, 0);
        const TValueHistory history = ReadValueHistory(*db.Module().FDConnection1, request);
        figures = qMin(figures, timer.nsecsElapsed());
        if (allocation.Positions.size() != KPositions || history.MarketValue.size() != KDays)
            qFatal("unexpected figures: %d positions, %d days", int(allocation.Positions.size()), int(history.MarketValue.size()));

        timer.start();
        frame.FiguresChanged();
        frame.PageControlCharts->setCurrentIndex(0);
        const QImage donuts = frame.grab().toImage();
        frame.PageControlCharts->setCurrentIndex(1);
        const QImage lines = frame.ChartViewValue->Image();
        drawing = qMin(drawing, timer.nsecsElapsed());
        if (donuts.isNull() || lines.isNull())
            qFatal("nothing drawn");
    }
    std::printf("%-62s %8.1f ms\n", "charts: figures of 5,000 positions and 5 years of snapshots", figures / 1e6);
    std::printf("%-62s %8.1f ms  (goal < 1000 ms: %s)\n", "charts: read, build and paint both pages", drawing / 1e6,
                drawing < 1000000000 ? "met" : "missed");
    return 0;
}
