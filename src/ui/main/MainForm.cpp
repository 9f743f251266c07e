#include "MainForm.h"
#include "AccountingCommands.h"
#include "FileCommands.h"
#include "HelpCommands.h"
#include "LinkCommands.h"
#include "NagForm.h"
#include "PortfolioCommands.h"
#include "PriceCommands.h"
#include "ReportCommands.h"
#include "WindowState.h"
#include "base/ErrorReport.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include "base/WorkInProgress.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteBooks.h"
#include "marketdata/QuoteGrabber.h"
#include "portfolio/PortfolioTotals.h"
#include "store/Backup.h"
#include "store/DataModule.h"
#include "store/MakerSite.h"
#include "store/Settings.h"
#include "store/StartUp.h"
#include "ui/accounting/CashFrame.h"
#include "ui/base/BusyInputGuard.h"
#include "ui/base/UiHelpers.h"
#include "ui/charts/ChartsFrame.h"
#include "ui/help/HelpDlg.h"
#include "ui/help/UpdateCheckCommands.h"
#include "ui/marketdata/TargetNoticeDlg.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "ui/marketdata/WatchListFrame.h"
#include "ui/marketdata/WebDataSearchDlg.h"
#include "ui/news/NewsFrame.h"
#include "ui/options/OptionsDlg.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/portfolio/AddURLDlg.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/store/CursorModel.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString KTitle = QStringLiteral("Kivo Investment Portfolio Manager");

TQuoteGrabberBase *CreateQuoteBook(const QString &AName, const QString &AFriendlyName, TTableCursor *ADataSet, QObject *AOwner)
{
    TQuoteGrabberBase *book = new TQuoteGrabber(AOwner);
    book->setObjectName(AName);
    book->setProperty("FriendlyName", AFriendlyName);
    book->SetDataSet(ADataSet);
    return book;
}

} // namespace

TFormKivoPorfolioMain::TFormKivoPorfolioMain(TDataModulePortfolo &ADataModule, QWidget *AParent)
    : QMainWindow(AParent), FDataModule(ADataModule)
{
    // The images live in the UI library; a static library needs its resources pulled in.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("FormKivoPorfolioMain"));
    setWindowTitle(KTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kivo-portfolio.svg")));
    resize(1245, 739);
    FCellPainter = new TDBGridCellPainter(this);

    QuoteGrabber = CreateQuoteBook(QStringLiteral("QuoteGrabber"), QStringLiteral("Portfolios Prices update"),
                                   FDataModule.FDTablePOSITIONS, this);
    WatchListGrabber = CreateQuoteBook(QStringLiteral("WatchListGrabber"), QStringLiteral("Watch List Prices update"),
                                       FDataModule.FDTableWATCHLIST, this);
    FormUpdatePricesProgressDlg = new TFormUpdatePricesProgressDlg(this);
    // Its Stop button works while the run it shows waits for replies.
    TBusyInputGuard::SetUsableWhileBusy(FormUpdatePricesProgressDlg);
    QuoteGrabber->SetPricesProgressDlg(FormUpdatePricesProgressDlg);
    WatchListGrabber->SetPricesProgressDlg(FormUpdatePricesProgressDlg);
    FormWebDataSearch = new TFormWebDataSearch(this);
    FormAddURL = new TFormAddURL(this);
    FormTargetNotice = new TFormTargetNotice(this);
    FormTargetNotice->ShowStatus = [this](const QString &AText) { statusBar()->showMessage(AText); };
    for (TQuoteGrabberBase *book : { QuoteGrabber, WatchListGrabber })
        connect(book, &TQuoteGrabberBase::StatusText, this, [this](const QString &AText) { statusBar()->showMessage(AText); });
    // The portfolio book converts into the current portfolio's currency.
    connect(&FDataModule, &TDataModulePortfolo::PortfolioCurrencyChanged, QuoteGrabber->CurrencyConverter(),
            &TCurrencyConverter::SetPortfolioCurrencyCode);
    // Offline, conversions go on with stored rates, and the status bar says how old they are.
    LabelRatesDate = new QLabel(this);
    LabelRatesDate->setObjectName(QStringLiteral("LabelRatesDate"));
    LabelRatesDate->hide();
    statusBar()->addPermanentWidget(LabelRatesDate);
    for (TQuoteGrabberBase *book : { QuoteGrabber, WatchListGrabber }) {
        connect(book->CurrencyConverter(), &TCurrencyConverter::StoredRatesUsed, this, [this](const QString &, const QDate &ADate) {
            LabelRatesDate->setText(QStringLiteral("Exchange rates from ") + QLocale().toString(ADate, QLocale::ShortFormat));
            LabelRatesDate->show();
        });
        connect(book->CurrencyConverter(), &TCurrencyConverter::RatesFetched, LabelRatesDate, &QLabel::hide);
    }

    CreateMainActions(this, *this);
    CreateMenus();
    CreatePages();
    BindCommands();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int AIndex) {
        RunCommand([&] {
            const TMainPage leaving = FCurrentPage;
            FCurrentPage = TMainPage(AIndex);
            PageControl1Changing(leaving);
            PageControl1Change(FCurrentPage);
        });
    });
    PageControl1Change(TMainPage::Positions);

    // Keys and clicks that would re-enter work waiting in a nested event loop are refused; closing
    // stays possible and is held until the work has ended (closeEvent).
    new TBusyInputGuard(this);
    FileExit1->setProperty("usableWhileBusy", true);
    FCloseRetry.setInterval(100);
    const auto closeIfPending = [this] {
        if (FClosePending)
            close();
    };
    connect(&FCloseRetry, &QTimer::timeout, this, closeIfPending);
    connect(&WorkState(), &TWorkState::Idle, this, [this, closeIfPending] {
        if (FClosePending)
            QTimer::singleShot(0, this, closeIfPending);
    });
}

TFormKivoPorfolioMain::~TFormKivoPorfolioMain()
{
    qDeleteAll(FModels);
    // A stop asked for by a close that never came to pass (the window goes without it) ends here.
    WorkState().Reset();
}

void TFormKivoPorfolioMain::BindCommands()
{
    FContext.Window = this;
    FContext.Actions = this;
    FContext.DataModule = &FDataModule;
    FContext.QuoteBook = QuoteGrabber;
    FContext.WatchListBook = WatchListGrabber;
    FContext.LowerPages = PageControlSummaryTransactions;
    FContext.UpdateTotals = [this] { UpdateTotals(); };
    FContext.LocalCurrencyCode = [this] { return FLocalCurrencyCode; };
    FContext.ViewsChanged = [this] {
        FrameCharts->FiguresChanged();
        if (FrameNews)
            FrameNews->ReloadTabs();
    };
    FContext.ReloadData = [this] {
        OpenDatabase();
        LoadQuoteBooks();
        if (FrameWatchList)
            FrameWatchList->ReopenCursors();
        UpdateTotalsOrReportRates();
    };
    FContext.ShowStatus = [this](const QString &AText) { statusBar()->showMessage(AText); };
    FContext.LinkDialog = FormAddURL;
    FContext.TargetsReached = [this](const TTargetCrossings &ACrossings) { FormTargetNotice->Report(ACrossings); };
    FContext.ShowHelpPage = [this](const QString &APage) { ShowHelpPage(APage); };

    BindFileCommands(FContext);
    BindPortfolioCommands(FContext);
    BindPriceCommands(FContext);
    BindAccountingCommands(FContext);
    BindLinkCommands(FContext, DBGridURLs);
    BindHelpCommands(FContext);
    BindCommand(ActionDetailedCashView, this, [this] { ActionDetailedCashViewExecute(); });

    TCashCommands cashCommands = AccountingCashCommands(FContext);
    FShowReports = BindReportCommands(FContext);
    cashCommands.PrintCashReport = FShowReports;
    FrameCash->SetCommands(cashCommands);
    BindCashMenuItems(FrameCash->ActionAddDividend, FrameCash->ActionAddReceiptPayment, FrameCash->ActionDeleteCash,
                      FrameCash->ActionRecalculateCashBalances);
    // A price history fetch waits on the network with the window alive: the data file stays put.
    connect(FrameCharts, &TFrameCharts::FetchRunning, this, [this](bool ARunning) { EnableCommand(ActionRestoreData, !ARunning); });
}

void TFormKivoPorfolioMain::BindCashMenuItems(QAction *AAddDividend, QAction *AAddReceiptPayment, QAction *ADeleteCash,
                                              QAction *ARecalculateCashBalances)
{
    BindMenuItem(MenuItemAddDividendPosition, AAddDividend);
    BindMenuItem(MenuItemAddDividendCash, AAddDividend);
    BindMenuItem(MenuItemAddDividendPopup, AAddDividend);
    BindMenuItem(MenuItemReceiptPayment, AAddReceiptPayment);
    BindMenuItem(MenuItemDeleteCash, ADeleteCash);
    BindMenuItem(MenuItemRecalculateBalances, ARecalculateCashBalances);
}

void TFormKivoPorfolioMain::BindWatchListMenuItems(QAction *AAddWatchItem, QAction *ADeleteWatchItem,
                                                   QAction *AUpdateWatchPrices)
{
    BindMenuItem(MenuItemAddWatchItem, AAddWatchItem);
    BindMenuItem(MenuItemDeleteWatchItem, ADeleteWatchItem);
    BindMenuItem(MenuItemUpdateWatchPrices, AUpdateWatchPrices);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TFormKivoPorfolioMain::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    // A failing step ends the show handler; the window stays with what was opened so far.
    RunCommand([this] { FormShow(); });
    if (!FBoundsRestored) {
        // The window still gets its stored or first-start size, or the designed one would be
        // stored at close. The step's own error has been reported already.
        try {
            OpenSettings();
            WindowState::RestoreBounds(this);
        } catch (const std::exception &) {
        }
    }
}

void TFormKivoPorfolioMain::FormShow()
{
    // A close asked for meanwhile ends the start-up between its steps.
    const auto step = [](const std::function<void()> &AStep) {
        if (WorkState().StopRequested())
            throw EAbort();
        AStep();
    };
    step([] { BackupDatabase(); });
    step([this] { BindDataSources(); });
    step([this] { OpenDatabase(); });
    step([this] { RestoreState(); });
    step([this] { LoadQuoteBooks(); });
    step([this] { UpdateTotalsOrReportRates(); });
    // Last, so that its question never lands on the start-up dialogs.
    step([this] { StartUpdateCheckInBackground(); });
}

void TFormKivoPorfolioMain::StartUpdateCheckInBackground()
{
    if (::Preferences().CheckUpdates)
        StartUpdateCheck(this, [this](const QString &AText) { ShowStatusLine(AText); });
}

// A quiet note on the status bar, beside what it says already.
void TFormKivoPorfolioMain::ShowStatusLine(const QString &AText)
{
    const QString shown = statusBar()->currentMessage();
    statusBar()->showMessage(shown.isEmpty() ? AText : shown + QStringLiteral("    ") + AText);
}

void TFormKivoPorfolioMain::ShowHelpPage(const QString &APage)
{
    if (!FFormHelp)
        FFormHelp = new TFormHelp(this);
    FFormHelp->ShowPage(APage);
}

void TFormKivoPorfolioMain::UpdateTotalsOrReportRates()
{
    try {
        UpdateTotals();
    } catch (const ERatesUnavailable &e) {
        // Offline, the program keeps what it has; the totals can be recalculated once rates come.
        statusBar()->showMessage(e.Message());
    }
}

void TFormKivoPorfolioMain::OpenDatabase()
{
    TDataModulePortfolo &m = FDataModule;
    UpgradeDatabase();
    m.FDConnection1->Open();
    m.FDTableSETTINGS->Open();
    m.FDTablePOSITIONS->SetIndexFieldNames(
        ReadSetting(SettingNames::Data, SettingNames::POSITIONSIndexFields, SettingNames::DefaultPositionsIndex));
    for (TTableCursor *c : { m.FDTablePORTFOLIOS, m.FDTablePOSITIONS, m.FDTablePOSITIONURLS, m.FDTableTRANSACTIONS,
                             m.FDTableCASH, m.FDTableDIVIDENDS, m.FDTableEXCHANGES })
        c->Open();
}

void TFormKivoPorfolioMain::RestoreState()
{
    using namespace SettingNames;
    PageControl1->setCurrentIndex(int(TMainPage::Positions));
    WindowState::RestoreBounds(this);
    FBoundsRestored = true;
    WindowState::RestoreViews(this);

    RestorePreferences();
    if (FormOptions)
        FormOptions->ShowChoices();

    ActionDetailedCashView->setChecked(WindowState::DetailedCashView());
    ActionDetailedCashViewExecute();

    FDefaultMarketIndex = WindowState::MarketIndex(FSLIndexLookup.size());
    ComboBoxIndexName->setCurrentIndex(FDefaultMarketIndex);
    ComboBoxIndexNameSelect();

    WatchListGrabber->SetAfterPageLoadInterval(QuoteGrabber->AfterPageLoadInterval());

    int count = ReadSettingInt(Info, UsageCount, 0) + 1;
    const int interval = ReadSettingInt(Info, UsageInterval, 50);
    if (count > interval) {
        const int result = ShowNagForm();
        if (result == 1) {
            WriteSettingInt(Info, UsageInterval, 500);
            const QString donate = MakerPageAddress(TMakerPage::Donate);
            if (!donate.isEmpty())
                OpenURL(donate);
        } else {
            WriteSettingInt(Info, UsageInterval, 50);
        }
        count = 0;
    }
    WriteSettingInt(Info, UsageCount, count);

    ApplyLocalCurrencyCode(ReadSetting(Settings, SettingNames::LocalCurrencyCode, QString()), true);
    if (FLocalCurrencyCode.isEmpty()) {
        ApplyLocalCurrencyCode(DefaultLocalCurrency(QLocale()), true);
        if (FLocalCurrencyCode == QLatin1String("GBP"))
            ::Preferences().CapitalGainMethod = 3;
        ShowOptionsOnCurrencyPage();
    }

    if (FDataModule.FDTablePORTFOLIOS->IsEmpty())
        ShowPortfolioDialog(true, FLocalCurrencyCode);
}

void TFormKivoPorfolioMain::LoadQuoteBooks()
{
    QuoteGrabber->SetAfterPageLoadInterval(WindowState::AfterPageLoadInterval());
    LoadPositionQuotes(*QuoteGrabber, FDataModule);
    WatchListGrabber->SetAfterPageLoadInterval(QuoteGrabber->AfterPageLoadInterval());
    LoadWatchListQuotes(*WatchListGrabber, FDataModule, FLocalCurrencyCode);
    // The dialog learns the quote site's address from the settings, which are open now.
    QuoteGrabber->SetSearchTIDNDlg(FormWebDataSearch);
    WatchListGrabber->SetSearchTIDNDlg(FormWebDataSearch);
}

int TFormKivoPorfolioMain::ShowNagForm()
{
    return ShowFormModal<TFormNag>();
}

void TFormKivoPorfolioMain::ShowOptionsOnCurrencyPage()
{
    if (FormOptions)
        FormOptions->ShowToConfirm(FormOptions->TabSheetCurrency);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TFormKivoPorfolioMain::closeEvent(QCloseEvent *AEvent)
{
    // Work waiting in a nested event loop (start-up fetching rates, a command, a dialog) is asked to
    // stop and the close follows once it has ended: closing under it would leave it running on a
    // window that is gone.
    if (WorkState().Busy() || QApplication::activeModalWidget()) {
        AEvent->ignore();
        if (!FClosePending) {
            FClosePending = true;
            statusBar()->showMessage(QStringLiteral("Closing..."));
            WorkState().RequestStop();
            FCloseRetry.start();
        }
        // Open dialogs and questions are answered with Cancel; later ones as they appear.
        RejectModalWindows();
        return;
    }
    FCloseRetry.stop();
    FClosePending = false;
    FormCloseQuery();
    WorkState().Reset();
    AEvent->accept();
}

bool TFormKivoPorfolioMain::FormCloseQuery()
{
    try {
        // A start-up step that failed may have left the settings closed.
        OpenSettings();
        WindowState::Save(this, QuoteGrabber->AfterPageLoadInterval(), ActionDetailedCashView->isChecked());
        if (FrameWatchList)
            FrameWatchList->DoCloseQuery();
    } catch (const Exception &e) {
        Messages().ShowMessage(e.Message());
    } catch (const std::exception &e) {
        Messages().ShowMessage(QString::fromLocal8Bit(e.what()));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Totals

TMoney TFormKivoPorfolioMain::ToLocalCurrency(const QString &ACurrencyCode, TMoney AValue)
{
    return QuoteGrabber->CurrencyConverter()->ToLocalCurrency(ACurrencyCode, AValue);
}

void TFormKivoPorfolioMain::UpdateTotals()
{
    TCommandsPaused paused({ ActionAddPortfolio, ActionAddTransaction, ActionReports },
                           { ActionUpdatePrices, ActionAddPortfolio, ActionAddTransaction, ActionReports });
    PageControlSummaryTransactions->setCurrentWidget(TabSheetSummary);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The charts follow the data, also when the pass fails half way.
    const auto charts = qScopeGuard([this] { FrameCharts->FiguresChanged(); });
    const TPortfolioTotals totals = UpdatePortfolioTotals(
        FDataModule, [this](const QString &ACode, TMoney AValue) { return ToLocalCurrency(ACode, AValue); },
        ::Preferences().ViewFilter, FLocalCurrencyCode);
    SetFooter(totals);
}

void TFormKivoPorfolioMain::SetFooter(const TPortfolioTotals &ATotals)
{
    ShowAmount(LabelTotal, ATotals.Total().ToDouble());
    ShowAmount(LabelCost, ATotals.Cost.ToDouble());
    ShowAmount(LabelGain, ATotals.Gain.ToDouble());
    ShowAmount(LabelValue, ATotals.MarketValue.ToDouble());
    ShowAmount(LabelRealised, ATotals.RealisedGain.ToDouble());
    ShowAmount(LabelCash, ATotals.Cash.ToDouble());
    FitColumnsToFooter();
}

void TFormKivoPorfolioMain::ShowAmount(QLabel *ALabel, double AValue)
{
    const TFooterAmount amount = FooterAmount(AValue);
    ALabel->setText(amount.Text);
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::WindowText, amount.Negative ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
    ALabel->setPalette(palette);
}

void TFormKivoPorfolioMain::ApplyLocalCurrencyCode(const QString &ACode, bool AAtStartUp)
{
    const bool changed = ACode != FLocalCurrencyCode;
    FLocalCurrencyCode = ACode;
    LabelLocalCurrency->setText(ACode);
    FitColumnsToFooter();
    QuoteGrabber->CurrencyConverter()->SetLocalCurrencyCode(ACode);
    WatchListGrabber->CurrencyConverter()->SetLocalCurrencyCode(ACode);
    // Start-up goes on without rates: the next conversion that needs them asks again.
    QString reason;
    if (WatchListGrabber->CurrencyConverter()->TrySetBaseCurrencyCode(ACode, &reason))
        return;
    // A changed currency that cannot be had stops the caller (the options' Apply); an unchanged
    // one, like start-up, goes on offline.
    if (changed && !AAtStartUp)
        throw ERatesUnavailable(reason);
    statusBar()->showMessage(QStringLiteral("Exchange rates unavailable: ") + reason);
}
