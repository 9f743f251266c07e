#pragma once
#include "MainActions.h"
#include "MainContext.h"
#include "MainPages.h"
#include "base/Money.h"
#include "options/Preferences.h"
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QWebEngineView;
class TCursorModel;
class TDataModulePortfolo;
class TDBGridCellPainter;
class TFormHelp;
class TFormUpdatePricesProgressDlg;
class TFormAddURL;
class TFormTargetNotice;
class TFormWebDataSearch;
class TFrameCash;
class TFrameWatchList;
class TFrameCharts;
class TFrameNews;
class TPortfolioTotals;
class TQuoteGrabberBase;

// The three preferences the options dialog holds for the whole run.
using TMainPreferences = TPreferences;

// The main window: the tabs of TMainPage, the positions page with its grids and the market-index
// view, the quote-page view, the menus and tool bar. Its parts live in their own files: the pages,
// grids and menus (MainPages.cpp, MainGrids.cpp), the commands (MainActions.h and one file per
// command group, each bound through a TMainContext), and the window and view state (WindowState.h).
class TFormKivoPorfolioMain : public QMainWindow, public TMainActions
{
    Q_OBJECT
public:
    // The window shows the cursors of ADataModule, which outlives it.
    explicit TFormKivoPorfolioMain(TDataModulePortfolo &ADataModule, QWidget *AParent = nullptr);
    ~TFormKivoPorfolioMain() override;

    // Operations other parts of the program call.
    void OpenDatabase();
    void UpdateTotals();
    // A rates failure goes to the status bar at start-up (AAtStartUp) and when the code is unchanged;
    // otherwise it reaches the caller.
    void ApplyLocalCurrencyCode(const QString &ACode, bool AAtStartUp = false);
    QString LocalCurrencyCode() const { return FLocalCurrencyCode; }

    // The options dialog's three in-memory preferences (defaults until it exists).
    const TMainPreferences &Preferences() const { return ::Preferences(); }
    void SetPreferences(const TMainPreferences &APreferences) { ::Preferences() = APreferences; }

    // The one cell painter, for every grid that shows positions, portfolios, cash or watch items.
    TDBGridCellPainter *CellPainter() const { return FCellPainter; }

    // Menu items that views bind to their own commands when they are created.
    void BindCashMenuItems(QAction *AAddDividend, QAction *AAddReceiptPayment, QAction *ADeleteCash,
                           QAction *ARecalculateCashBalances);
    void BindWatchListMenuItems(QAction *AAddWatchItem, QAction *ADeleteWatchItem, QAction *AUpdateWatchPrices);

    // What the command groups may use of the window.
    const TMainContext &Context() const { return FContext; }

    // The help window on APage, made on first use and kept for the run.
    void ShowHelpPage(const QString &APage);
    TFormHelp *FormHelp() const { return FFormHelp; }

    // The two quote books, positions and watch list, made with the window.
    TQuoteGrabberBase *QuoteGrabber = nullptr;
    TQuoteGrabberBase *WatchListGrabber = nullptr;
    // The progress window of both books' update runs.
    TFormUpdatePricesProgressDlg *FormUpdatePricesProgressDlg = nullptr;
    // The symbol search of both books, the research-link dialog and the notice of targets reached.
    TFormWebDataSearch *FormWebDataSearch = nullptr;
    TFormAddURL *FormAddURL = nullptr;
    TFormTargetNotice *FormTargetNotice = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Creation (MainPages.cpp)
    void CreateMenus();
    void CreatePages();
    void CreatePositionsPage();
    QWidget *CreateSummaryPage();
    QWidget *CreateInformationPage();
    QWidget *CreateIndexPage();
    void CreateYahooPage();
    QWidget *AddViewPage(TMainPage APage, const QString &AName, const QString &ACaption);
    void CreateCashFrame();
    void CreateWatchListFrame();
    void CreateNewsFrame();
    void CreateChartsFrame();
    void FillMarketIndexList();
    QMenu *MakePopup(const QString &AName, const QList<QAction *> &AItems);
    QTableView *MakeGrid(const QString &AName, QMenu *APopup);
    void BindCommands();
    // The grids on their cursors (MainGrids.cpp).
    void BindDataSources();

    // Start-up
    void FormShow();
    void RestoreState();
    void LoadQuoteBooks();
    void UpdateTotalsOrReportRates();
    int ShowNagForm();
    void ShowOptionsOnCurrencyPage();
    void StartUpdateCheckInBackground();
    void ShowStatusLine(const QString &AText);
    bool FormCloseQuery();

    // Totals
    TMoney ToLocalCurrency(const QString &ACurrencyCode, TMoney AValue);
    void SetFooter(const TPortfolioTotals &ATotals);
    void ShowAmount(QLabel *ALabel, double AValue);

    // Tabs and views (MainPages.cpp)
    void PageControl1Changing(TMainPage ALeaving);
    void PageControl1Change(TMainPage APage);
    void ActionDetailedCashViewExecute();
    void ShowPositionQuotePage();
    void ButtonYahooBrowserNavigateClick();
    void ComboBoxIndexNameSelect();
    void ButtonSetDefaultIndexClick();
    void DBMemoNotesLoad();
    void DBMemoNotesChange();
    void DBMemoNotesExit();
    void PositionFooterLayout();
    int FooterMargin() const;
    void FitColumnsToFooter();

public:
    // Components, for views and tests to reach by name.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetPortfolios = nullptr;
    QWidget *TabSheetYahoo = nullptr;
    QWidget *TabSheetCash = nullptr;
    QWidget *TabSheetWatch = nullptr;
    QWidget *TabSheetNews = nullptr;
    QWidget *TabSheetCharts = nullptr;
    QTableView *DBGridPortfolios = nullptr;
    TFrameCash *FrameCash = nullptr;
    // The watch-list view, made when its tab is first shown.
    TFrameWatchList *FrameWatchList = nullptr;
    TFrameNews *FrameNews = nullptr;   // made on the first visit of the News tab
    TFrameCharts *FrameCharts = nullptr;
    QToolBar *ToolBarMain = nullptr;
    QTableView *DBGrid1 = nullptr;
    QTabWidget *PageControlSummaryTransactions = nullptr;
    QWidget *TabSheetSummary = nullptr;
    QTableView *DBGrid3 = nullptr;
    QTableView *DBGridURLs = nullptr;
    QPlainTextEdit *DBMemoNotes = nullptr;
    QTableView *DBGridTransactions = nullptr;
    QTableView *DBGridDividends = nullptr;
    QComboBox *ComboBoxIndexName = nullptr;
    QPushButton *ButtonSetDefaultIndex = nullptr;
    QWebEngineView *WebBrowserIndex = nullptr;
    QTableView *DBGridYahooPortfolios = nullptr;
    QLineEdit *EditURL = nullptr;
    QPushButton *ButtonYahooBrowserNavigate = nullptr;
    QTableView *DBGrid5 = nullptr;
    QWebEngineView *WebBrowserYahooStock = nullptr;
    QLabel *LabelLocalCurrency = nullptr;
    QLabel *LabelTotal = nullptr;
    QLabel *LabelCost = nullptr;
    QLabel *LabelGain = nullptr;
    QLabel *LabelValue = nullptr;
    QLabel *LabelRealised = nullptr;
    QLabel *LabelCash = nullptr;
    QLabel *LabelRatesDate = nullptr;   // in the status bar while conversions use stored rates
    QMenu *MenuFile = nullptr;
    QMenu *MenuEdit = nullptr;
    QMenu *MenuPortfolio = nullptr;
    QMenu *MenuPosition = nullptr;
    QMenu *MenuCash = nullptr;
    QMenu *MenuWatchList = nullptr;
    QMenu *MenuHelp = nullptr;
    QMenu *PopupMenuPortfolio = nullptr;
    QMenu *PopupMenuPositions = nullptr;
    QMenu *PopupMenuTransactions = nullptr;
    QMenu *PopupMenuPositionURLs = nullptr;

private:
    TDataModulePortfolo &FDataModule;
    TMainContext FContext;
    // The export dialog on a page (cash view, watch list).
    std::function<void(int)> FShowReports;
    TDBGridCellPainter *FCellPainter = nullptr;
    TFormHelp *FFormHelp = nullptr;
    QList<TCursorModel *> FModels;
    QString FStockGraphSymbol;
    QString FLocalCurrencyCode;
    int FDefaultMarketIndex = 0;
    QStringList FSLIndexLookup;
    TMainPage FCurrentPage = TMainPage::Positions;
    bool FShown = false;
    bool FBoundsRestored = false;
    bool FLoadingNotes = false;
    // A close asked for while work was on the stack, honoured when it has ended.
    bool FClosePending = false;
    QTimer FCloseRetry;
};

// The main window by what it is; the class keeps its specified name.
using TMainWindow = TFormKivoPorfolioMain;
