#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "ui/accounting/CashFrame.h"
#include "ui/base/DataGrid.h"
#include "ui/main/WindowState.h"
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// How the main window presents a book: its size on a first start, numbers and titles that are
// never cut, the user's column widths kept, tool-button captions that fit, accelerators and keys.
class TestMainFormLook : public TMainWindowTest
{
    Q_OBJECT

    std::unique_ptr<TFakeHttpServer> FRates;
    TPortfolioEditorCanceller FCancelPortfolioEditor;

    // A book of six- and seven-figure amounts, long names and a negative total.
    void AddLargeBook()
    {
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Self-Invested Pension Plan', 'GBP', 154321.09)");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (2, 'US', 'USD', -98765.43)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, LAST_, MARKET_VALUE, TODAY_CHANGE, GAIN, "
                  "PURCHASES, SALES, REALISED_GAIN, MARKET_CAP) VALUES (1, '0P0000KM22.L', 'Vanguard FTSE Global All Cap', "
                  "123456, 4567.8912, 5639024.37, -123456.78, 987654.32, 4651370.05, 876543.21, -765432.10, 3087654321098)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, MARKET_VALUE, GAIN, PURCHASES) "
                  "VALUES (1, 'AZN.L', 'AstraZeneca PLC', 2150, 254603, 48210.44, 206392.56)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, MARKET_VALUE, GAIN, PURCHASES) "
                  "VALUES (2, 'BRK-B', 'Berkshire Hathaway Inc. Class B', 300, 141285, 38765.43, 102519.57)");
    }
    // The window once its columns are sized (after the rows are in).
    std::unique_ptr<TMainWindow> ShowSized()
    {
        auto form = Show();
        QCoreApplication::processEvents();
        return form;
    }
    static int CellMargin(const QTableView *AGrid)
    {
        return AGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AGrid) + 1;
    }
    // Every cell and title of AGrid's columns (all when AAll, else the number columns) fits its column.
    static void VerifyNothingCut(const QTableView *AGrid, bool AAll)
    {
        const QAbstractItemModel *model = AGrid->model();
        QVERIFY(model->rowCount() > 0);
        const QFontMetrics metrics(AGrid->font());
        for (int c = 0; c < model->columnCount(); ++c) {
            const bool number = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
            if (!number && !AAll)
                continue;
            const int width = AGrid->columnWidth(c);
            if (!AGrid->horizontalHeader()->isHidden()) {
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(AGrid->horizontalHeader()->sectionSizeHint(c) <= width, qPrintable(AGrid->objectName() + ": " + title));
                QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), title);
            }
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                QVERIFY2(metrics.horizontalAdvance(text) + 2 * CellMargin(AGrid) <= width,
                         qPrintable(QStringLiteral("%1 column %2: %3 in %4").arg(AGrid->objectName()).arg(c).arg(text).arg(width)));
            }
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FRates = std::make_unique<TFakeHttpServer>();
        UseStandInServices(*FDb, *FRates, UnusedLocalAddress());
        FCancelPortfolioEditor.Start();
    }
    void cleanup()
    {
        FCancelPortfolioEditor.Stop();
        FRates.reset();
        FDb.reset();
    }

    void firstStartBounds_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("wide screen") << QRect(0, 0, 1600, 1000) << QRect(120, 75, 1360, 850);
        QTest::newRow("offset area") << QRect(0, 30, 1920, 1050) << QRect(144, 108, 1632, 893);
        QTest::newRow("small screen: no smaller than 1024 x 700") << QRect(0, 0, 1100, 760) << QRect(38, 30, 1024, 700);
        QTest::newRow("smaller still: the whole area") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    }
    void firstStartBounds()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, bounds);
        QCOMPARE(WindowState::FirstStartBounds(area), bounds);
    }

    void firstStartFitsTheScreenAndLaterBoundsWin()
    {
        TScriptedMessages messages;
        auto form = ShowSized();
        const QRect area = form->screen()->availableGeometry();
        QVERIFY(!form->isMaximized());
        const QRect first = WindowState::FirstStartBounds(area);
        QCOMPARE(form->geometry().size(), first.size());
        // Centred, give or take the frame the platform adds.
        QVERIFY((form->geometry().center() - first.center()).manhattanLength() <= 8);
        form->setGeometry(area.x() + 10, area.y() + 20, area.width() / 2, area.height() / 2);
        const QRect moved = form->geometry();
        QVERIFY(form->close());
        auto again = ShowSized();
        QCOMPARE(again->geometry(), moved);
    }

    void numbersTitlesAndTotalsNeverCut()
    {
        TScriptedMessages messages;
        AddLargeBook();
        auto form = ShowSized();
        VerifyNothingCut(form->DBGrid1, true);
        VerifyNothingCut(form->DBGrid3, true);
        VerifyNothingCut(form->DBGridPortfolios, true);
        VerifyNothingCut(form->DBGridYahooPortfolios, true);
        VerifyNothingCut(form->FrameCash->DBGridPortfolios, true);

        // Each footer total fits the column it stands under, right-aligned like the numbers; the
        // grand total shares the name column with the currency code without touching it.
        QHeaderView *header = form->DBGrid3->horizontalHeader();
        const int left = form->DBGrid3->viewport()->x() - header->offset();
        const QLabel *totals[] = { form->LabelCost, form->LabelGain, form->LabelValue, form->LabelRealised, form->LabelCash };
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(totals[i]->sizeHint().width() <= totals[i]->width(), qPrintable(totals[i]->text()));
            QVERIFY(totals[i]->x() >= left + header->sectionPosition(i + 1));
            QVERIFY(totals[i]->geometry().right() < left + header->sectionPosition(i + 1) + header->sectionSize(i + 1));
            QVERIFY(totals[i]->alignment() & Qt::AlignRight);
        }
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d,\\d{3},\\d{3}\\.\\d{2}$")).match(form->LabelTotal->text()).hasMatch(),
                 qPrintable(form->LabelTotal->text()));
        QVERIFY(form->LabelTotal->sizeHint().width() <= form->LabelTotal->width());
        QVERIFY(form->LabelLocalCurrency->geometry().right() < form->LabelTotal->x());
        QVERIFY(form->LabelTotal->geometry().right() < left + header->sectionSize(0));
    }

    void userColumnWidthsKeptAcrossRestarts()
    {
        TScriptedMessages messages;
        AddLargeBook();
        auto form = ShowSized();
        const int value = 8;   // MARKET_VALUE
        QCOMPARE(form->DBGrid1->model()->headerData(value, Qt::Horizontal, KColumnKeyRole).toString(), QStringLiteral("MARKET_VALUE"));
        const int contents = form->DBGrid1->columnWidth(value);
        form->DBGrid1->horizontalHeader()->resizeSection(value, contents + 77);
        form->UpdateTotals();   // new figures do not undo the user's width
        QCoreApplication::processEvents();
        QCOMPARE(form->DBGrid1->columnWidth(value), contents + 77);
        QVERIFY(form->close());
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = 'Columns.DBGrid1' AND ITEM = 'MARKET_VALUE'").toString(),
                 QString::number(contents + 77));

        auto again = ShowSized();
        QCOMPARE(again->DBGrid1->columnWidth(value), contents + 77);
        // A double-click on the title's edge gives the column back to its contents.
        emit again->DBGrid1->horizontalHeader()->sectionHandleDoubleClicked(value);
        QCOMPARE(again->DBGrid1->columnWidth(value), contents);
        QVERIFY(again->close());
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM SYSTEM_SETTINGS WHERE SECTION = 'Columns.DBGrid1'").toInt(), 0);
    }

    void toolButtonCaptionsFit()
    {
        TScriptedMessages messages;
        auto form = ShowSized();
        form->PageControl1->setCurrentWidget(form->TabSheetCash);
        for (QToolBar *bar : { form->ToolBarMain, form->FrameCash->ToolBarCash })
            for (QAction *a : bar->actions()) {
                auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                QVERIFY(button);
                QVERIFY2(button->fontMetrics().horizontalAdvance(a->iconText()) < button->width(), qPrintable(a->iconText()));
                QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            }
    }

    void everyMenuCommandHasAnAcceleratorAndNoShortcutIsShared()
    {
        TScriptedMessages messages;
        auto form = ShowSized();
        QList<QMenu *> menus;
        for (QAction *top : form->menuBar()->actions())
            menus << top->menu();
        for (QMenu *popup : { form->PopupMenuPortfolio, form->PopupMenuPositions, form->PopupMenuTransactions,
                              form->PopupMenuPositionURLs, form->FrameCash->PopupMenuCash })
            menus << popup;
        for (QMenu *menu : menus) {
            QSet<QChar> keys;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const int amp = a->text().indexOf(QLatin1Char('&'));
                QVERIFY2(amp >= 0 && amp + 1 < a->text().size(), qPrintable(menu->objectName() + ": " + a->text()));
                const QChar key = a->text().at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(menu->objectName() + ": " + a->text()));
                keys << key;
            }
        }
        QHash<QKeySequence, QString> shortcuts;
        for (QAction *a : form->findChildren<QAction *>())
            for (const QKeySequence &key : a->shortcuts()) {
                if (a->shortcutContext() == Qt::WidgetShortcut)
                    continue;   // the charts' Copy, one per chart
                QVERIFY2(!shortcuts.contains(key), qPrintable(key.toString() + ": " + a->objectName() + ", " + shortcuts.value(key)));
                shortcuts[key] = a->objectName();
            }
        for (const char *common : { "Ctrl+T", "F5", "Ctrl+Q", "Ctrl+D", "Ctrl+R" })
            QVERIFY2(shortcuts.contains(QKeySequence(QLatin1String(common))), common);
    }
};

QTEST_MAIN(TestMainFormLook)
#include "tst_mainformlook.moc"
