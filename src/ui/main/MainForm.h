#pragma once
#include "options/Preferences.h"
#include "portfolio/PortfolioTotals.h"
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QWebEngineView;
class TCursorModel;
class TDBGridCellPainter;
class TFormUpdatePricesProgressDlg;
class TFrameCash;
class TQuoteGrabberBase;

// The three preferences the options dialog holds for the whole run.
using TMainPreferences = TPreferences;

// The main window: five tabs, the positions page with its grids and the market-index view, the
// quote-page view, and every command of the program.
class TFormKivoPorfolioMain : public QMainWindow
{
    Q_OBJECT
public:
    // ADataFolder empty: the data folder follows from the program's folder.
    explicit TFormKivoPorfolioMain(const QString &ADataFolder = QString(), QWidget *AParent = nullptr);
    ~TFormKivoPorfolioMain() override;

    // Operations other parts of the program call.
    void OpenDatabase();
    void UpdateTotals();
    // A rates failure goes to the status bar at start-up (AAtStartUp) and when the code is unchanged;
    // otherwise it reaches the caller.
    void ApplyLocalCurrencyCode(const QString &ACode, bool AAtStartUp = false);
    // Writes the portfolio book's quotes into every position in one transaction, then the totals.
    void WritePortfolioPrices(bool PricesOnly);
    QString LocalCurrencyCode() const { return FLocalCurrencyCode; }
    void CheckLatestBuild();

    // The options dialog's three in-memory preferences (defaults until it exists).
    const TMainPreferences &Preferences() const { return ::Preferences(); }
    void SetPreferences(const TMainPreferences &APreferences) { ::Preferences() = APreferences; }

    // The one cell painter, for every grid that shows positions, portfolios, cash or watch items.
    TDBGridCellPainter *CellPainter() const { return FCellPainter; }

    // Menu items that views bind to their own commands when they are created.
    void BindCashMenuItems(QAction *AAddDividend, QAction *AAddReceiptPayment, QAction *ADeleteCash,
                           QAction *ARecalculateCashBalances);
    void BindWatchListMenuItems(QAction *AAddWatchItem, QAction *ADeleteWatchItem, QAction *AUpdateWatchPrices);
    // Marks a command as built: it is enabled from now on (the totals pass still pauses some).
    void SetCommandAvailable(QAction *ACommand, bool AAvailable);

    // The two quote books: positions and watch list.
    TQuoteGrabberBase *QuoteGrabber = nullptr;
    TQuoteGrabberBase *WatchListGrabber = nullptr;
    // The progress window of both books' update runs.
    TFormUpdatePricesProgressDlg *FormUpdatePricesProgressDlg = nullptr;

    // Commands (objectName as the member's name).
    QAction *FileExit1;
    QAction *ActionReports;
    QAction *ActionRestoreData;
    QAction *ActionPreferences;
    QAction *ActionAddPortfolio;
    QAction *ActionEditPortfolio;
    QAction *ActionDeletePortfolio;
    QAction *ActionDetailedCashView;
    QAction *ActionAdjustCashBalance;
    QAction *ActionUpdatePrices;
    QAction *ActionRecalculateTotals;
    QAction *ActionClearFlags;
    QAction *ActionAddTransaction;
    QAction *ActionDeletePosition;
    QAction *ActionUpdatePositionPrice;
    QAction *ActionPositionProperties;
    QAction *ActionDeleteTransaction;
    QAction *ActionRecalculateTransafctionTotals;
    QAction *ActionExtractTransactionstoSpreadsheet;
    QAction *ActionHelp;
    QAction *ActionCheckForUpdates;
    QAction *ActionAbout;
    QAction *ActionPositionURLAdd;
    QAction *ActionPositionURLEdit;
    QAction *ActionPositionURLDelete;
    QAction *ActionPositionURLOpen;
    QAction *ActionPositionUrlCopyToClipboard;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Creation
    void FormCreate(const QString &ADataFolder);
    void CreateActions();
    void CreateMenus();
    void CreatePositionsPage();
    void CreateYahooPage();
    QWidget *CreateSummaryPage();
    QWidget *CreateInformationPage();
    QWidget *CreateIndexPage();
    void FillMarketIndexList();

    // Start-up
    void FormShow();
    void BindDataSources();
    void CreateQuoteBooks();
    void RestoreState();
    void LoadQuoteBooks();
    void UpdateTotalsOrReportRates();
    int ShowNagForm();
    void ShowOptionsOnCurrencyPage();
    bool FormCloseQuery();

    // Totals
    TMoney ToLocalCurrency(const QString &ACurrencyCode, TMoney AValue);
    void SetFooter(const TPortfolioTotals &ATotals);
    void ShowAmount(QLabel *ALabel, double AValue);
    void EnableCommand(QAction *ACommand, bool AEnabled);

    // Tabs and views
    void PageControl1Changing(int ALeaving);
    void PageControl1Change(int AIndex);
    void ShowPositionQuotePage();
    void ButtonYahooBrowserNavigateClick();
    void ComboBoxIndexNameSelect();
    void ButtonSetDefaultIndexClick();
    void DBMemoNotesLoad();
    void DBMemoNotesChange();
    void DBMemoNotesExit();
    void PositionFooterLayout();

    // Command handlers
    void ActionRestoreDataExecute();
    void ActionPreferencesExecute();
    void ActionAddPortfolioExecute();
    void ActionEditPortfolioExecute();
    void ActionDeletePortfolioExecute();
    void ActionDetailedCashViewExecute();
    void ActionClearFlagsExecute();
    void ActionRecalculateTotalsExecute();
    void ActionUpdatePricesExecute();
    void ActionUpdatePositionPriceExecute();
    QList<QAction *> PriceUpdateConflicts() const;
    void CreateCashFrame();
    void CreateWatchListFrame();
    void CreateNewsFrame();

    QAction *MakeAction(const QString &AName, const QString &ACaption, const QString &AHint,
                        const QString &ACategory, bool AAvailable);
    QMenu *MakePopup(const QString &AName, const QList<QAction *> &AItems);
    QTableView *MakeGrid(const QString &AName, QMenu *APopup);

public:
    // Components, for views and tests to reach by name.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetPortfolios = nullptr;
    QWidget *TabSheetYahoo = nullptr;
    QWidget *TabSheetCash = nullptr;
    QWidget *TabSheetWatch = nullptr;
    QWidget *TabSheetNews = nullptr;
    QTableView *DBGridPortfolios = nullptr;
    TFrameCash *FrameCash = nullptr;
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
    // Menu items bound to the views' commands when the views exist.
    QAction *MenuItemAddDividendPosition = nullptr;
    QAction *MenuItemAddDividendCash = nullptr;
    QAction *MenuItemAddDividendPopup = nullptr;
    QAction *MenuItemReceiptPayment = nullptr;
    QAction *MenuItemDeleteCash = nullptr;
    QAction *MenuItemRecalculateBalances = nullptr;
    QAction *MenuItemAddWatchItem = nullptr;
    QAction *MenuItemDeleteWatchItem = nullptr;
    QAction *MenuItemUpdateWatchPrices = nullptr;
    QAction *MenuItemUpdateData = nullptr;

    TDBGridCellPainter *FCellPainter = nullptr;
    QList<TCursorModel *> FModels;
    QString FStockGraphSymbol;
    QString FLocalCurrencyCode;
    int FDefaultMarketIndex = 0;
    QStringList FSLIndexLookup;
    int FCurrentPage = 0;
    bool FShown = false;
    bool FLoadingNotes = false;
    bool FWatchListCreated = false;
    bool FNewsCreated = false;
};
