#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "store/Settings.h"
#include "ui/charts/ChartImageView.h"
#include "ui/charts/ChartsFrame.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The charts page driven as a user would, on a small book with a year of snapshots.
class TestChartsFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFrameCharts> FFrame;

    template <class T>
    T *Find(const char *AName)
    {
        T *widget = FFrame->findChild<T *>(QLatin1String(AName));
        if (!widget)
            qFatal("no %s", AName);
        return widget;
    }
    static QStringList SliceLabels(TChartImageView *AView)
    {
        // In the order of the slices' values (the ring alternates large and small ones).
        QMap<int, QString> labels;
        for (QPieSlice *s : qobject_cast<QPieSeries *>(AView->chart()->series().first())->slices())
            labels.insert(s->property("slice").toInt(), s->label().replace("<br>", " "));
        return labels.values();
    }
    static QString Day(int ADaysAgo) { return QDate::currentDate().addDays(-ADaysAgo).toString(Qt::ISODate); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        FDb = std::make_unique<TTestDatabase>();
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE, MARKET_VALUE, LOCAL_MKT_VALUE) "
                  "VALUES (1, 'Growth', 'GBP', 'L  LSE', 3000, 3000)");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, MARKET_VALUE, LOCAL_MKT_VALUE) "
                  "VALUES (2, 'Income', 'USD', 1250, 1000)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, INVESTMENT_TYPE, QUANTITY, MARKET_VALUE) "
                  "VALUES (1, 'VOD', 'Vodafone', 'GBp', 'Telecoms', 2, 1000, 1000)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, INVESTMENT_TYPE, QUANTITY, MARKET_VALUE) "
                  "VALUES (1, 'BP', 'BP', 'GBp', 'Energy', 2, 500, 2000)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, INVESTMENT_TYPE, QUANTITY, MARKET_VALUE) "
                  "VALUES (2, 'SPY', 'S&P fund', 'USD', '', 3, 3, 1250)");
        FDb->Exec(QStringLiteral("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, QUANTITY, COST) VALUES (1, 1, 'VOD', '%1', 1000, 900)").arg(Day(400)));
        for (int ago : { 300, 100, 10 })
            FDb->Exec(QStringLiteral("INSERT INTO PORTFOLIO_SNAPSHOTS (PORTFOLIO_ID, DATE_, CURRENCY_CODE, MARKET_VALUE, "
                                     "LOCAL_CURRENCY_CODE, LOCAL_MKT_VALUE) VALUES (1, '%1', 'GBP', %2, 'GBP', %2)").arg(Day(ago)).arg(4000 - ago));
        FDb->OpenAll();
        TChartsContext context;
        context.LocalCurrencyCode = [] { return QStringLiteral("GBP"); };
        context.ToLocal = [](const QString &ACode, TMoney AValue) { return ACode == QLatin1String("USD") ? AValue * 0.8 : AValue; };
        context.ViewFilter = [] { return 0; };
        FFrame = std::make_unique<TFrameCharts>(FDb->Module(), context);
        FFrame->resize(1200, 800);
        FFrame->show();
    }
    void cleanupTestCase()
    {
        FFrame.reset();
        FDb.reset();
    }

    void donutsShowWhereTheMoneyIs()
    {
        QCOMPARE(Find<QLabel>("LabelAllocationTotal")->text(), QStringLiteral("Market value: 4,000.00 GBP"));
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewPortfolio")),
                 (QStringList{ "Growth 3,000.00 (75.0%)", "Income 1,000.00 (25.0%)" }));
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewCurrency")), (QStringList{ "GBP 3,000.00 (75.0%)", "USD 1,000.00 (25.0%)" }));
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewSector")),
                 (QStringList{ "Energy 2,000.00 (50.0%)", "No sector 1,000.00 (25.0%)", "Telecoms 1,000.00 (25.0%)" }));
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewType")),
                 (QStringList{ "Shares 3,000.00 (75.0%)", "Exchange-traded funds 1,000.00 (25.0%)" }));

        // A click on a slice lists its positions.
        auto *pie = qobject_cast<QPieSeries *>(Find<TChartImageView>("ChartViewPortfolio")->chart()->series().first());
        emit pie->slices().first()->clicked();
        QTableWidget *grid = Find<QTableWidget>("GridSlicePositions");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("BP"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("2,000.00"));
        QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("33.3%"));
        QVERIFY(pie->slices().first()->isExploded());
        QCOMPARE(Find<QLabel>("LabelSlicePositions")->text(), QStringLiteral("Growth: 2 position(s), 3,000.00"));
    }

    void chartsFollowTheData()
    {
        FDb->Exec("UPDATE PORTFOLIOS SET LOCAL_MKT_VALUE = 2000 WHERE ID = 2");
        FFrame->FiguresChanged();
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewPortfolio")),
                 (QStringList{ "Growth 3,000.00 (60.0%)", "Income 2,000.00 (40.0%)" }));
        // A hidden page redraws when it is shown again.
        FFrame->hide();
        FDb->Exec("UPDATE PORTFOLIOS SET LOCAL_MKT_VALUE = 1000 WHERE ID = 2");
        FFrame->FiguresChanged();
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewPortfolio")).last(), QStringLiteral("Income 2,000.00 (40.0%)"));
        FFrame->show();
        QCOMPARE(SliceLabels(Find<TChartImageView>("ChartViewPortfolio")).last(), QStringLiteral("Income 1,000.00 (25.0%)"));
    }

    void rangesOfTheValueLine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("marketPoints");
        const QDate today = QDate::currentDate();
        QTest::newRow("1 M") << "ButtonRange1M" << today.addMonths(-1) << 2;   // entering from the 100 days ago one
        QTest::newRow("1 Y") << "ButtonRange1Y" << today.addYears(-1) << 3;
        QTest::newRow("All") << "ButtonRangeAll" << today.addDays(-400) << 3;
    }
    void rangesOfTheValueLine()
    {
        QFETCH(QString, button);
        QFETCH(QDate, from);
        QFETCH(int, marketPoints);
        Find<QTabWidget>("PageControlCharts")->setCurrentIndex(1);
        QTest::mouseClick(Find<QToolButton>(qPrintable(button)), Qt::LeftButton);
        QChart *chart = Find<TChartImageView>("ChartViewValue")->chart();
        QCOMPARE(chart->series().size(), 3);
        auto *market = qobject_cast<QLineSeries *>(chart->series().at(0));
        QCOMPARE(market->name(), QStringLiteral("Market value"));
        QCOMPARE(market->count(), marketPoints);
        QCOMPARE(market->points().last().y(), 3990.0);
        auto *invested = qobject_cast<QLineSeries *>(chart->series().at(2));
        QCOMPARE(invested->points().last().y(), 900.0);
        auto *axis = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).first());
        QCOMPARE(axis->min().date(), from);
        QCOMPARE(chart->title(), QStringLiteral("All portfolios (GBP)"));

        // One portfolio alone.
        QComboBox *choice = Find<QComboBox>("ComboBoxChartPortfolio");
        choice->setCurrentIndex(choice->findText("Income"));
        QCOMPARE(chart->title(), QStringLiteral("Income (GBP): no history yet"));
        QVERIFY(chart->series().isEmpty());
        choice->setCurrentIndex(0);
    }

    void saveAndCopyImage()
    {
        TScriptedMessages messages;
        QTemporaryDir dir;
        TChartImageView *view = Find<TChartImageView>("ChartViewSector");
        QString suggested;
        QString answer = dir.path() + "/sectors";
        TChartImageView::SetAskFileName([&](QWidget *, const QString &ASuggested) {
            suggested = ASuggested;
            return answer;
        });
        view->ActionSaveChartImage->trigger();
        QVERIFY(suggested.endsWith("/By sector.png"));
        QImage saved(dir.path() + "/sectors.png");
        QCOMPARE(saved.size(), view->size());

        // Cancelled: nothing written; an unwritable place: an error, no file.
        answer.clear();
        view->ActionSaveChartImage->trigger();
        answer = dir.path() + "/missing/folder/x.png";
        view->ActionSaveChartImage->trigger();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{ "sectors.png" });
        QCOMPARE(messages.Shown.size(), 1);
        QVERIFY(messages.Shown.first().startsWith("Cannot save the image to "));
        TChartImageView::SetAskFileName({});

        QApplication::clipboard()->clear();
        view->setFocus();
        view->ActionCopyChartImage->trigger();
        QCOMPARE(QApplication::clipboard()->image().size(), view->size());
    }

    void fetchPriceHistoryReportsInTheStatusLine()
    {
        TScriptedMessages messages;
        TFakeHttpServer server;
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, server.BaseUrl());
        QFile sample(QStringLiteral(KIVO_SOURCE_DIR "/tests/data/pricehistory/good.json"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        server.SetReply("/v8/finance/chart/VOD.L", TFakeReply::Json(sample.readAll()));
        server.SetReply("/v8/finance/chart/BP.L", TFakeReply::Json("{\"chart\":{\"result\":null,\"error\":{\"description\":\"No data found\"}}}", 404));
        server.SetReply("/v8/finance/chart/SPY", TFakeReply::Json("busy", 503));
        QLabel *status = Find<QLabel>("LabelChartsStatus");

        Find<QComboBox>("ComboBoxChartPortfolio")->setCurrentIndex(1);   // Growth
        QTest::mouseClick(Find<QToolButton>("ButtonFetchPriceHistory"), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Price history fetched for 1 of 2 symbols; none for BP.L"));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PRICE_HISTORY WHERE SYMBOL_ = 'VOD.L'").toInt(), 3);

        // The service refusing: a status, never a box.
        Find<QComboBox>("ComboBoxChartPortfolio")->setCurrentIndex(0);
        QTest::mouseClick(Find<QToolButton>("ButtonFetchPriceHistory"), Qt::LeftButton);
        QVERIFY2(status->text().startsWith("Price history unavailable: "), qPrintable(status->text()));
        QVERIFY(messages.Shown.isEmpty());
        QCOMPARE(FFrame->ActionFetchPriceHistory->text(), QStringLiteral("Fetch Price History"));
    }

    // In the program: the "Charts" tab, redrawn by every totals pass, which stores the day's snapshot.
    void mainWindowTabFollowsTheTotals()
    {
        TScriptedMessages messages;
        TTestDatabase db;
        TFakeHttpServer rates;
        rates.SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25}})"));
        for (const auto &s : { std::make_pair("RatesHost", rates.BaseUrl()), std::make_pair("IndexPageBase", UnusedLocalAddress()),
                               std::make_pair("QuotePageBase", UnusedLocalAddress()) })
            db.Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Services', '%1', '%2')").arg(s.first, s.second));
        db.Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Settings', 'LocalCurrencyCode', 'GBP')");
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Abroad', 'USD', 0)");
        db.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, CURRENCY_CODE, QUANTITY, MARKET_VALUE, PURCHASES, GAIN) "
                "VALUES (1, 'AAPL', 'USD', 10, 1000, 1000, 0)");
        db.Module().FDConnection1->Close();
        auto form = NewMainWindow(db.Module());
        form->show();
        QCOMPARE(form->PageControl1->tabText(int(TMainPage::Charts)), QStringLiteral("Charts"));
        form->PageControl1->setCurrentIndex(int(TMainPage::Charts));
        auto *view = form->FrameCharts->findChild<TChartImageView *>("ChartViewPortfolio");
        QCOMPARE(SliceLabels(view), QStringList{ "Abroad 800.00 (100.0%)" });
        QCOMPARE(db.Scalar(QStringLiteral("SELECT LOCAL_CURRENCY_CODE || ' ' || LOCAL_MKT_VALUE FROM PORTFOLIO_SNAPSHOTS "
                                          "WHERE DATE_ = '%1'").arg(Day(0))).toString(), QStringLiteral("GBP 800.0000"));

        db.Exec("UPDATE POSITIONS SET MARKET_VALUE = 1500");
        db.Module().FDTablePOSITIONS->Refresh();
        form->ActionRecalculateTotals->trigger();
        QCOMPARE(SliceLabels(view), QStringList{ "Abroad 1,200.00 (100.0%)" });
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM PORTFOLIO_SNAPSHOTS").toInt(), 1);
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
    }
};

QTEST_MAIN(TestChartsFrame)
#include "tst_chartsframe.moc"
