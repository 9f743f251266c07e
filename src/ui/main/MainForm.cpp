#include "MainForm.h"
#include "AccountingCommands.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/portfolio/ClearFlagsDlg.h"
#include "NagForm.h"
#include "ui/options/OptionsDlg.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/store/CursorModel.h"
#include "ui/base/UiHelpers.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabber.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "portfolio/PortfolioEditor.h"
#include "store/Backup.h"
#include "ui/store/DataRestoreDlg.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include "store/Settings.h"
#include "store/StartUp.h"
#include "options/ViewFilter.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const QString KTitle = QStringLiteral("Kivo Investment Portfolio Manager");

// Pages report script errors to the console; the user never sees them.
class TQuietWebPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

QWebEngineView *MakeWebView(const QString &AName, QWidget *AParent)
{
    auto *view = new QWebEngineView(AParent);
    view->setObjectName(AName);
    view->setPage(new TQuietWebPage(view));
    return view;
}

// Tool-bar images: the desktop theme's when it has the whole set, otherwise the bundled set, so
// the buttons never mix two styles.
struct TIconName
{
    const char *Theme;
    const char *File;
};

QIcon CommandIcon(const TIconName &AName, bool AUseTheme)
{
    const QIcon bundled(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(AName.File)));
    return AUseTheme ? QIcon::fromTheme(QLatin1String(AName.Theme), bundled) : bundled;
}

TQuoteGrabberBase *CreateQuoteBook(const QString &AName, const QString &AFriendlyName, TTableCursor *ADataSet, QObject *AOwner)
{
    TQuoteGrabberBase *book = new TQuoteGrabber(AOwner);
    book->setObjectName(AName);
    book->setProperty("FriendlyName", AFriendlyName);
    book->SetDataSet(ADataSet);
    return book;
}

QLabel *AmountLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TFormKivoPorfolioMain::TFormKivoPorfolioMain(const QString &ADataFolder, QWidget *AParent)
    : QMainWindow(AParent)
{
    // The images live in the UI library; a static library needs its resources pulled in.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("FormKivoPorfolioMain"));
    setWindowTitle(KTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kivo-portfolio.svg")));
    resize(1245, 739);
    FormCreate(ADataFolder);
}

TFormKivoPorfolioMain::~TFormKivoPorfolioMain()
{
    qDeleteAll(FModels);
}

// ---------------------------------------------------------------------------------------------
// Creation

void TFormKivoPorfolioMain::FormCreate(const QString &ADataFolder)
{
    DataFolder = ADataFolder.isEmpty() ? DataFolderOf(QCoreApplication::applicationDirPath()) : ADataFolder;
    SetMainFormWidget(this);
    FCellPainter = new TDBGridCellPainter(this);

    CreateActions();
    CreateMenus();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);
    CreatePositionsPage();
    CreateYahooPage();
    TabSheetCash = new QWidget;
    TabSheetCash->setObjectName(QStringLiteral("TabSheetCash"));
    TabSheetCash->setLayout(new QVBoxLayout);
    TabSheetCash->layout()->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(TabSheetCash, QStringLiteral("Cash"));
    TabSheetWatch = new QWidget;
    TabSheetWatch->setObjectName(QStringLiteral("TabSheetWatch"));
    TabSheetWatch->setLayout(new QVBoxLayout);
    TabSheetWatch->layout()->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(TabSheetWatch, QStringLiteral("Watch list"));
    TabSheetNews = new QWidget;
    TabSheetNews->setObjectName(QStringLiteral("TabSheetNews"));
    TabSheetNews->setLayout(new QVBoxLayout);
    TabSheetNews->layout()->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(TabSheetNews, QStringLiteral("News"));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int AIndex) {
        RunCommand([&] {
            const int leaving = FCurrentPage;
            FCurrentPage = AIndex;
            PageControl1Changing(leaving);
            PageControl1Change(AIndex);
        });
    });

    CreateCashFrame();
    FillMarketIndexList();
    PageControl1Change(0);
    statusBar();
}

QAction *TFormKivoPorfolioMain::MakeAction(const QString &AName, const QString &ACaption, const QString &AHint,
                                           const QString &ACategory, bool AAvailable)
{
    auto *a = new QAction(ACaption, this);
    a->setObjectName(AName);
    // A hint "Short|Long" gives the tool tip and the status-bar text.
    const int bar = AHint.indexOf(QLatin1Char('|'));
    a->setToolTip(bar < 0 ? (AHint.isEmpty() ? QString(ACaption).remove(QLatin1Char('&')) : AHint) : AHint.left(bar));
    a->setStatusTip(bar < 0 ? AHint : AHint.mid(bar + 1));
    a->setProperty("category", ACategory);
    a->setProperty("hint", AHint);
    SetCommandAvailable(a, AAvailable);
    return a;
}

void TFormKivoPorfolioMain::SetCommandAvailable(QAction *ACommand, bool AAvailable)
{
    ACommand->setProperty("available", AAvailable);
    ACommand->setEnabled(AAvailable);
}

void TFormKivoPorfolioMain::EnableCommand(QAction *ACommand, bool AEnabled)
{
    ACommand->setEnabled(AEnabled && ACommand->property("available").toBool());
}

void TFormKivoPorfolioMain::CreateActions()
{
    const QString file = QStringLiteral("File"), edit = QStringLiteral("Edit"), portfolio = QStringLiteral("Portfolio"),
                  position = QStringLiteral("Position"), help = QStringLiteral("Help"), links = QStringLiteral("Links");
    FileExit1 = MakeAction(QStringLiteral("FileExit1"), QStringLiteral("E&xit"), QStringLiteral("Exit|Quits the application"), file, true);
    FileExit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FileExit1->setMenuRole(QAction::QuitRole);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
    ActionReports = MakeAction(QStringLiteral("ActionReports"), QStringLiteral("Reports..."), QStringLiteral("Show Reports dialog"), file, false);
    ActionRestoreData = MakeAction(QStringLiteral("ActionRestoreData"), QStringLiteral("Restore from Backup"),
                                   QStringLiteral("Restore the data file from a backup"), file, true);
    connect(ActionRestoreData, &QAction::triggered, this, [this] { RunCommand([this] { ActionRestoreDataExecute(); }); });
    ActionPreferences = MakeAction(QStringLiteral("ActionPreferences"), QStringLiteral("Preferences..."), QString(), edit, false);
    connect(ActionPreferences, &QAction::triggered, this, [this] { RunCommand([this] { ActionPreferencesExecute(); }); });
    ActionAddPortfolio = MakeAction(QStringLiteral("ActionAddPortfolio"), QStringLiteral("Add Portfolio..."),
                                    QStringLiteral("Add a new Portfolio folder"), portfolio, false);
    connect(ActionAddPortfolio, &QAction::triggered, this, [this] { RunCommand([this] { ActionAddPortfolioExecute(); }); });
    ActionEditPortfolio = MakeAction(QStringLiteral("ActionEditPortfolio"), QStringLiteral("Edit Portfolio..."), QString(), portfolio, false);
    connect(ActionEditPortfolio, &QAction::triggered, this, [this] { RunCommand([this] { ActionEditPortfolioExecute(); }); });
    ActionDeletePortfolio = MakeAction(QStringLiteral("ActionDeletePortfolio"), QStringLiteral("Delete Portfolio..."), QString(), portfolio, false);
    connect(ActionDeletePortfolio, &QAction::triggered, this, [this] { RunCommand([this] { ActionDeletePortfolioExecute(); }); });
    ActionDetailedCashView = MakeAction(QStringLiteral("ActionDetailedCashView"), QStringLiteral("Detailed Cash View"), QString(), QStringLiteral("Cash"), true);
    ActionDetailedCashView->setCheckable(true);
    ActionDetailedCashView->setChecked(true);
    connect(ActionDetailedCashView, &QAction::triggered, this, [this] { RunCommand([this] { ActionDetailedCashViewExecute(); }); });
    ActionAdjustCashBalance = MakeAction(QStringLiteral("ActionAdjustCashBalance"), QStringLiteral("Adjust Cash balance"), QString(), portfolio, false);
    ActionUpdatePrices = MakeAction(QStringLiteral("ActionUpdatePrices"), QStringLiteral("Update Prices"),
                                    QStringLiteral("Update Prices and Data"), portfolio, true);
    ActionUpdatePrices->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ActionUpdatePrices, &QAction::triggered, this, [this] { RunCommand([this] { ActionUpdatePricesExecute(); }); });
    ActionRecalculateTotals = MakeAction(QStringLiteral("ActionRecalculateTotals"), QStringLiteral("Recalculate Totals"),
                                         QStringLiteral("Recalculate portfolio value totals"), portfolio, true);
    connect(ActionRecalculateTotals, &QAction::triggered, this, [this] { RunCommand([this] { ActionRecalculateTotalsExecute(); }); });
    ActionClearFlags = MakeAction(QStringLiteral("ActionClearFlags"), QStringLiteral("Clear all Flags"), QString(), portfolio, false);
    connect(ActionClearFlags, &QAction::triggered, this, [this] { RunCommand([this] { ActionClearFlagsExecute(); }); });
    ActionAddTransaction = MakeAction(QStringLiteral("ActionAddTransaction"), QStringLiteral("Add Transaction..."),
                                      QStringLiteral("Add a new transaction"), position, false);
    ActionAddTransaction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    ActionDeletePosition = MakeAction(QStringLiteral("ActionDeletePosition"), QStringLiteral("Delete Position..."), QString(), position, false);
    ActionUpdatePositionPrice = MakeAction(QStringLiteral("ActionUpdatePositionPrice"), QStringLiteral("Update Price data"), QString(), position, true);
    connect(ActionUpdatePositionPrice, &QAction::triggered, this, [this] { RunCommand([this] { ActionUpdatePositionPriceExecute(); }); });
    ActionPositionProperties = MakeAction(QStringLiteral("ActionPositionProperties"), QStringLiteral("Position Properties... "), QString(), position, false);
    ActionDeleteTransaction = MakeAction(QStringLiteral("ActionDeleteTransaction"), QStringLiteral("Delete Transaction"), QString(), position, false);
    ActionRecalculateTransafctionTotals = MakeAction(QStringLiteral("ActionRecalculateTransafctionTotals"),
                                                     QStringLiteral("Recalculate Position totals from Transactions"),
                                                     QStringLiteral("Recalculate the Position totals from the transactions"), position, false);
    ActionExtractTransactionstoSpreadsheet = MakeAction(QStringLiteral("ActionExtractTransactionstoSpreadsheet"),
                                                        QStringLiteral("Extract Transactions to Spreadsheet"), QString(), position, false);
    ActionHelp = MakeAction(QStringLiteral("ActionHelp"), QStringLiteral("Help Wiki..."), QString(), help, false);
    ActionCheckForUpdates = MakeAction(QStringLiteral("ActionCheckForUpdates"), QStringLiteral("Check for Updates..."), QString(), help, false);
    ActionAbout = MakeAction(QStringLiteral("ActionAbout"), QStringLiteral("About..."), QString(), help, false);
    ActionPositionURLAdd = MakeAction(QStringLiteral("ActionPositionURLAdd"), QStringLiteral("Add URL..."), QString(), links, false);
    ActionPositionURLEdit = MakeAction(QStringLiteral("ActionPositionURLEdit"), QStringLiteral("Edit URL..."), QString(), links, false);
    ActionPositionURLDelete = MakeAction(QStringLiteral("ActionPositionURLDelete"), QStringLiteral("Delete URL"), QString(), links, false);
    ActionPositionURLOpen = MakeAction(QStringLiteral("ActionPositionURLOpen"), QStringLiteral("Open URL in browser..."), QString(), links, false);
    ActionPositionUrlCopyToClipboard = MakeAction(QStringLiteral("ActionPositionUrlCopyToClipboard"),
                                                  QStringLiteral("Copy URL to Clipboard"), QString(), links, false);

    const TIconName toolBar[] = { { "x-office-spreadsheet", "reports" }, { "folder-new", "add-portfolio" },
                                  { "document-new", "add-transaction" }, { "view-refresh", "update-prices" },
                                  { "edit-delete", "delete-position" }, { "preferences-system", "preferences" },
                                  { "help-about", "about" }, { "application-exit", "exit" } };
    bool useTheme = !QIcon::themeName().isEmpty();
    for (const TIconName &n : toolBar)
        useTheme = useTheme && QIcon::hasThemeIcon(QLatin1String(n.Theme));
    QAction *withIcons[] = { ActionReports, ActionAddPortfolio, ActionAddTransaction, ActionUpdatePrices,
                             ActionDeletePosition, ActionPreferences, ActionAbout, FileExit1 };
    for (int i = 0; i < 8; ++i)
        withIcons[i]->setIcon(CommandIcon(toolBar[i], useTheme));
    BindAccountingCommands(this);
    for (QAction *a : { ActionPreferences, ActionAddPortfolio, ActionEditPortfolio, ActionDeletePortfolio, ActionClearFlags })
        SetCommandAvailable(a, true);
}

void TFormKivoPorfolioMain::CreateMenus()
{
    auto item = [this](const QString &AName, const QString &ACaption, const QString &AHint = QString()) {
        auto *a = new QAction(ACaption, this);
        a->setObjectName(AName);
        a->setStatusTip(AHint);
        a->setEnabled(false);   // bound to a view's command when the view exists
        return a;
    };
    MenuItemAddDividendPosition = item(QStringLiteral("MenuItemAddDividendPosition"), QStringLiteral("Add Dividend..."));
    MenuItemAddDividendCash = item(QStringLiteral("MenuItemAddDividendCash"), QStringLiteral("Add Dividend"));
    MenuItemAddDividendPopup = item(QStringLiteral("MenuItemAddDividendPopup"), QStringLiteral("Add Dividend"));
    MenuItemReceiptPayment = item(QStringLiteral("MenuItemReceiptPayment"), QStringLiteral("Receipt Payment"));
    MenuItemDeleteCash = item(QStringLiteral("MenuItemDeleteCash"), QStringLiteral("Delete Receipt/Payment"));
    MenuItemRecalculateBalances = item(QStringLiteral("MenuItemRecalculateBalances"), QStringLiteral("Re-calculate Balances"));
    MenuItemAddWatchItem = item(QStringLiteral("MenuItemAddWatchItem"), QStringLiteral("Add Watch item"));
    MenuItemDeleteWatchItem = item(QStringLiteral("MenuItemDeleteWatchItem"), QStringLiteral("Delete Watch item"));
    MenuItemUpdateWatchPrices = item(QStringLiteral("MenuItemUpdateWatchPrices"), QStringLiteral("Update prices"));
    // "Update Data" runs the price update.
    MenuItemUpdateData = item(QStringLiteral("MenuItemUpdateData"), QStringLiteral("Update Data"), QStringLiteral("Update Data from Yahoo"));
    MenuItemUpdateData->setEnabled(ActionUpdatePrices->isEnabled());
    connect(MenuItemUpdateData, &QAction::triggered, ActionUpdatePrices, &QAction::trigger);
    connect(ActionUpdatePrices, &QAction::changed, MenuItemUpdateData,
            [this] { MenuItemUpdateData->setEnabled(ActionUpdatePrices->isEnabled()); });

    QMenuBar *bar = menuBar();
    auto menu = [this, bar](const QString &AName, const QString &ACaption, const QList<QAction *> &AItems) {
        QMenu *m = bar->addMenu(ACaption);
        m->setObjectName(AName);
        for (QAction *a : AItems)
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
        return m;
    };
    MenuFile = menu(QStringLiteral("MenuFile"), QStringLiteral("&File"),
                    { ActionReports, nullptr, ActionRestoreData, nullptr, FileExit1 });
    MenuEdit = menu(QStringLiteral("MenuEdit"), QStringLiteral("&Edit"), { ActionPreferences });
    MenuPortfolio = menu(QStringLiteral("MenuPortfolio"), QStringLiteral("&Portfolio"),
                         { ActionAddPortfolio, ActionEditPortfolio, ActionDeletePortfolio, nullptr, ActionDetailedCashView,
                           ActionAdjustCashBalance, nullptr, MenuItemUpdateData, ActionRecalculateTotals, ActionClearFlags });
    MenuPosition = menu(QStringLiteral("MenuPosition"), QStringLiteral("P&osition"),
                        { ActionAddTransaction, MenuItemAddDividendPosition, ActionDeletePosition, nullptr,
                          ActionUpdatePositionPrice, ActionPositionProperties });
    MenuCash = menu(QStringLiteral("MenuCash"), QStringLiteral("&Cash"),
                    { MenuItemAddDividendCash, MenuItemReceiptPayment, MenuItemDeleteCash, MenuItemRecalculateBalances });
    MenuWatchList = menu(QStringLiteral("MenuWatchList"), QStringLiteral("&Watch List"),
                         { MenuItemAddWatchItem, MenuItemDeleteWatchItem, MenuItemUpdateWatchPrices });
    MenuHelp = menu(QStringLiteral("MenuHelp"), QStringLiteral("&Help"), { ActionHelp, ActionCheckForUpdates, nullptr, ActionAbout });

    PopupMenuPortfolio = MakePopup(QStringLiteral("PopupMenuPortfolio"),
                                   { ActionAdjustCashBalance, ActionEditPortfolio, ActionDeletePortfolio });
    PopupMenuPositions = MakePopup(QStringLiteral("PopupMenuPositions"),
                                   { ActionUpdatePositionPrice, nullptr, MenuItemAddDividendPopup, ActionPositionProperties,
                                     ActionDeletePosition, nullptr, ActionRecalculateTotals, ActionClearFlags });
    PopupMenuTransactions = MakePopup(QStringLiteral("PopupMenuTransactions"),
                                      { ActionRecalculateTransafctionTotals, ActionDeleteTransaction, nullptr,
                                        ActionExtractTransactionstoSpreadsheet });
    PopupMenuPositionURLs = MakePopup(QStringLiteral("PopupMenuPositionURLs"),
                                      { ActionPositionURLOpen, ActionPositionURLAdd, ActionPositionURLEdit,
                                        ActionPositionURLDelete, ActionPositionUrlCopyToClipboard });
}

QMenu *TFormKivoPorfolioMain::MakePopup(const QString &AName, const QList<QAction *> &AItems)
{
    auto *m = new QMenu(this);
    m->setObjectName(AName);
    for (QAction *a : AItems)
        if (a)
            m->addAction(a);
        else
            m->addSeparator();
    return m;
}

QTableView *TFormKivoPorfolioMain::MakeGrid(const QString &AName, QMenu *APopup)
{
    auto *grid = new QTableView;
    grid->setObjectName(AName);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    if (APopup) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, APopup](const QPoint &APos) { APopup->popup(grid->viewport()->mapToGlobal(APos)); });
    }
    return grid;
}

void TFormKivoPorfolioMain::CreatePositionsPage()
{
    TabSheetPortfolios = new QWidget;
    TabSheetPortfolios->setObjectName(QStringLiteral("TabSheetPortfolios"));
    auto *layout = new QVBoxLayout(TabSheetPortfolios);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("PanelTop"));
    top->setFixedHeight(89);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    DBGridPortfolios = MakeGrid(QStringLiteral("DBGridPortfolios"), PopupMenuPortfolio);
    DBGridPortfolios->setFixedWidth(200);
    DBGridPortfolios->horizontalHeader()->setVisible(false);
    DBGridPortfolios->setCornerButtonEnabled(false);
    topLayout->addWidget(DBGridPortfolios);
    ToolBarMain = new QToolBar(top);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setIconSize(QSize(64, 64));
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction *a : { ActionReports, ActionAddPortfolio, ActionAddTransaction, ActionUpdatePrices, ActionDeletePosition,
                        ActionPreferences, ActionAbout }) {
        ToolBarMain->addAction(a);
        if (QWidget *button = ToolBarMain->widgetForAction(a))
            button->setMinimumSize(108, 85);
    }
    topLayout->addWidget(ToolBarMain, 1);
    layout->addWidget(top);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("SplitterPositions"));
    DBGrid1 = MakeGrid(QStringLiteral("DBGrid1"), PopupMenuPositions);
    DBGrid1->setItemDelegate(FCellPainter);
    splitter->addWidget(DBGrid1);

    auto *bottom = new QSplitter(Qt::Horizontal);
    bottom->setObjectName(QStringLiteral("SplitterBottom"));
    PageControlSummaryTransactions = new QTabWidget;
    PageControlSummaryTransactions->setObjectName(QStringLiteral("PageControlSummaryTransactions"));
    PageControlSummaryTransactions->addTab(CreateSummaryPage(), QStringLiteral("Summary"));
    PageControlSummaryTransactions->addTab(CreateInformationPage(), QStringLiteral("Information"));
    DBGridTransactions = MakeGrid(QStringLiteral("DBGridTransactions"), PopupMenuTransactions);
    PageControlSummaryTransactions->addTab(DBGridTransactions, QStringLiteral("Transactions"));
    DBGridDividends = MakeGrid(QStringLiteral("DBGridDividends"), nullptr);
    PageControlSummaryTransactions->addTab(DBGridDividends, QStringLiteral("Dividends"));
    PageControlSummaryTransactions->addTab(CreateIndexPage(), QStringLiteral("Index"));
    bottom->addWidget(PageControlSummaryTransactions);
    WebBrowserIndex = MakeWebView(QStringLiteral("WebBrowserIndex"), bottom);
    bottom->addWidget(WebBrowserIndex);
    bottom->setSizes({ 584, 661 });
    splitter->addWidget(bottom);
    splitter->setSizes({ 330, 320 });
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);
    PageControl1->addTab(TabSheetPortfolios, QStringLiteral("Positions"));
}

QWidget *TFormKivoPorfolioMain::CreateSummaryPage()
{
    TabSheetSummary = new QWidget;
    TabSheetSummary->setObjectName(QStringLiteral("TabSheetSummary"));
    auto *layout = new QVBoxLayout(TabSheetSummary);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGrid3 = MakeGrid(QStringLiteral("DBGrid3"), PopupMenuPortfolio);
    DBGrid3->setItemDelegate(FCellPainter);
    layout->addWidget(DBGrid3, 1);
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("PanelFooter"));
    footer->setFixedHeight(footer->fontMetrics().height() + 8);
    LabelLocalCurrency = AmountLabel(QStringLiteral("LabelLocalCurrency"), QStringLiteral("USD"), footer);
    LabelTotal = AmountLabel(QStringLiteral("LabelTotal"), QStringLiteral("0"), footer);
    LabelCost = AmountLabel(QStringLiteral("LabelCost"), QStringLiteral("0"), footer);
    LabelGain = AmountLabel(QStringLiteral("LabelGain"), QStringLiteral("0"), footer);
    LabelValue = AmountLabel(QStringLiteral("LabelValue"), QStringLiteral("0"), footer);
    LabelRealised = AmountLabel(QStringLiteral("LabelRealised"), QStringLiteral("0"), footer);
    LabelCash = AmountLabel(QStringLiteral("LabelCash"), QStringLiteral("0"), footer);
    layout->addWidget(footer);
    // The footer labels sit under the grid's columns they total.
    connect(DBGrid3->horizontalHeader(), &QHeaderView::sectionResized, this, &TFormKivoPorfolioMain::PositionFooterLayout);
    connect(DBGrid3->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFormKivoPorfolioMain::PositionFooterLayout);
    return TabSheetSummary;
}

void TFormKivoPorfolioMain::PositionFooterLayout()
{
    QHeaderView *header = DBGrid3->horizontalHeader();
    const int offset = DBGrid3->viewport()->x() - header->offset();
    const int h = LabelTotal->parentWidget()->height();
    // Currency under the first column's left part, the grand total under the name column's right
    // part, then one label per local column.
    const int nameWidth = header->sectionSize(0);
    LabelLocalCurrency->setGeometry(offset, 0, nameWidth / 3, h);
    LabelTotal->setGeometry(offset + nameWidth / 3, 0, nameWidth - nameWidth / 3 - 4, h);
    QLabel *labels[] = { LabelCost, LabelGain, LabelValue, LabelRealised, LabelCash };
    for (int i = 0; i < 5; ++i)
        labels[i]->setGeometry(offset + header->sectionPosition(i + 1), 0, header->sectionSize(i + 1) - 4, h);
}

QWidget *TFormKivoPorfolioMain::CreateInformationPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetInformation"));
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *linksBar = new QHBoxLayout;
    linksBar->addWidget(new QLabel(QStringLiteral("Web URLs ")));
    auto *tools = new QToolBar;
    tools->setObjectName(QStringLiteral("ToolBarURLs"));
    tools->addActions({ ActionPositionURLOpen, ActionPositionURLAdd, ActionPositionURLEdit, ActionPositionURLDelete });
    linksBar->addWidget(tools, 1);
    leftLayout->addLayout(linksBar);
    DBGridURLs = MakeGrid(QStringLiteral("DBGridURLs"), PopupMenuPositionURLs);
    leftLayout->addWidget(DBGridURLs, 1);
    layout->addWidget(left, 1);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("Notes:")));
    DBMemoNotes = new QPlainTextEdit;
    DBMemoNotes->setObjectName(QStringLiteral("DBMemoNotes"));
    DBMemoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemoNotes->installEventFilter(this);
    rightLayout->addWidget(DBMemoNotes, 1);
    layout->addWidget(right, 1);
    connect(DBMemoNotes, &QPlainTextEdit::textChanged, this, &TFormKivoPorfolioMain::DBMemoNotesChange);
    return page;
}

QWidget *TFormKivoPorfolioMain::CreateIndexPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetIndex"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Market Index")));
    ComboBoxIndexName = new QComboBox;
    ComboBoxIndexName->setObjectName(QStringLiteral("ComboBoxIndexName"));
    ComboBoxIndexName->setEditable(false);
    ComboBoxIndexName->setMaxVisibleItems(12);
    layout->addWidget(ComboBoxIndexName);
    ButtonSetDefaultIndex = new QPushButton(QStringLiteral("Show at Start"));
    ButtonSetDefaultIndex->setObjectName(QStringLiteral("ButtonSetDefaultIndex"));
    layout->addWidget(ButtonSetDefaultIndex, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(ComboBoxIndexName, QOverload<int>::of(&QComboBox::activated), this,
            [this] { RunCommand([this] { ComboBoxIndexNameSelect(); }); });
    connect(ButtonSetDefaultIndex, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonSetDefaultIndexClick(); }); });
    return page;
}

void TFormKivoPorfolioMain::CreateYahooPage()
{
    TabSheetYahoo = new QWidget;
    TabSheetYahoo->setObjectName(QStringLiteral("TabSheetYahoo"));
    auto *layout = new QVBoxLayout(TabSheetYahoo);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget;
    top->setFixedHeight(73);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    DBGridYahooPortfolios = MakeGrid(QStringLiteral("DBGridYahooPortfolios"), PopupMenuPortfolio);
    DBGridYahooPortfolios->setFixedWidth(185);
    DBGridYahooPortfolios->horizontalHeader()->setVisible(false);
    topLayout->addWidget(DBGridYahooPortfolios);
    EditURL = new QLineEdit;
    EditURL->setObjectName(QStringLiteral("EditURL"));
    topLayout->addWidget(EditURL, 1, Qt::AlignVCenter);
    ButtonYahooBrowserNavigate = new QPushButton(QStringLiteral("-->"));
    ButtonYahooBrowserNavigate->setObjectName(QStringLiteral("ButtonYahooBrowserNavigate"));
    topLayout->addWidget(ButtonYahooBrowserNavigate, 0, Qt::AlignVCenter);
    layout->addWidget(top);
    connect(ButtonYahooBrowserNavigate, &QPushButton::clicked, this, &TFormKivoPorfolioMain::ButtonYahooBrowserNavigateClick);
    connect(EditURL, &QLineEdit::returnPressed, this, &TFormKivoPorfolioMain::ButtonYahooBrowserNavigateClick);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("SplitterYahoo"));
    DBGrid5 = MakeGrid(QStringLiteral("DBGrid5"), PopupMenuPositions);
    DBGrid5->setItemDelegate(FCellPainter);
    splitter->addWidget(DBGrid5);
    WebBrowserYahooStock = MakeWebView(QStringLiteral("WebBrowserYahooStock"), splitter);
    splitter->addWidget(WebBrowserYahooStock);
    splitter->setSizes({ 217, 1028 });
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    PageControl1->addTab(TabSheetYahoo, QStringLiteral("Yahoo"));
}

void TFormKivoPorfolioMain::FillMarketIndexList()
{
    static const char *const indexes[][2] = {
        { "SPX", "S&P 500" }, { "INDU", "Dow Jones Industrial Average" }, { "CCMP", "NASDAQ Composite" },
        { "NYA", "NYSE COMPOSITE (DJ)" }, { "SPTSX", "S&P/TSX COMPOSITE INDEX" }, { "SX5E", "Euro STX 50 PR" },
        { "UKX", "FTSE 100" }, { "DAX", "DAX" }, { "CAC", "CAC 40" }, { "IBEX", "IBEX 35" }, { "NKY", "Nikkei 225" },
        { "TPX", "TOPIX (Tokyo)" }, { "HSI", "HANG SENG INDEX" }, { "SHS", "CSI 300" }, { "AS51", "S&P/ASX 200" },
        { "MXAP", "MSCI ASIA PACIFIC" } };
    FSLIndexLookup.clear();
    ComboBoxIndexName->clear();
    for (const auto &index : indexes) {
        FSLIndexLookup << QLatin1String(index[0]);
        ComboBoxIndexName->addItem(QLatin1String(index[1]));
    }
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
}

void TFormKivoPorfolioMain::FormShow()
{
    BackupDatabase();
    BindDataSources();
    CreateQuoteBooks();
    OpenDatabase();
    RestoreState();
    LoadQuoteBooks();
    UpdateTotalsOrReportRates();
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

void TFormKivoPorfolioMain::BindDataSources()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    auto bind = [this](QTableView *AGrid, TTableCursor *ACursor, const QList<TGridColumn> &AColumns) {
        auto *model = new TCursorModel(ACursor, AColumns);
        FModels << model;
        model->BindView(AGrid);
        return model;
    };
    auto editable = [](const QString &AField, const QString &ATitle, int AWidth = -1) {
        return TGridColumn(AField, ATitle, AWidth, false);
    };
    const QStringList flags = { QStringLiteral("      ( review )        -"), QStringLiteral("Add   to holding"),
                                QStringLiteral("Strong hold"), QStringLiteral("Weak  hold"),
                                QStringLiteral("Source of funds"), QStringLiteral("Sell  now") };
    TGridColumn flag = editable(QStringLiteral("FLAG"), QStringLiteral("Flag"));
    flag.PickList = flags;

    bind(DBGridPortfolios, m.FDTablePORTFOLIOS,
         { editable(QStringLiteral("PORTFOLIO_NAME"), QString(), 120), editable(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Curr"), 35) });
    bind(DBGridYahooPortfolios, m.FDTablePORTFOLIOS, { TGridColumn(QStringLiteral("PORTFOLIO_NAME"), QString(), 160) });

    // Every column but the symbol is editable in place, as in the original grid.
    bind(DBGrid1, m.FDTablePOSITIONS,
         { TGridColumn(QStringLiteral("SYMBOL_"), QStringLiteral("TIDM"), 59),
           editable(QStringLiteral("STOCK_NAME"), QStringLiteral("Position"), 146), flag,
           editable(QStringLiteral("REVIEW"), QStringLiteral("Review date"), 73),
           editable(QStringLiteral("HIGH_TARGET"), QStringLiteral("Target"), 51),
           editable(QStringLiteral("LAST_"), QStringLiteral("Last"), 49),
           editable(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Curr"), 40),
           editable(QStringLiteral("QUANTITY"), QStringLiteral("Quantity"), 62),
           editable(QStringLiteral("MARKET_VALUE"), QStringLiteral("Market Value"), 80),
           editable(QStringLiteral("TODAY_CHANGE"), QStringLiteral("Today"), 77),
           editable(QStringLiteral("GAIN"), QStringLiteral("Gain"), 68),
           editable(QStringLiteral("PURCHASES"), QStringLiteral("Cost"), 75),
           editable(QStringLiteral("SALES"), QStringLiteral("Sales"), 75),
           editable(QStringLiteral("REALISED_GAIN"), QStringLiteral("Realised Gain"), 75),
           editable(QStringLiteral("MARKET_CAP"), QStringLiteral("Mkt Cap"), 60),
           editable(QStringLiteral("SECTOR"), QStringLiteral("Sector"), 100),
           editable(QStringLiteral("PE"), QStringLiteral("PE"), 60),
           editable(QStringLiteral("FWD_PE"), QStringLiteral("Fwd PE"), 60),
           editable(QStringLiteral("EPS"), QStringLiteral("EPS"), 58),
           editable(QStringLiteral("FWD_EPS"), QStringLiteral("Fwd EPS"), 61),
           editable(QStringLiteral("YIELD"), QStringLiteral("Yield"), 58) });
    bind(DBGrid5, m.FDTablePOSITIONS,
         { TGridColumn(QStringLiteral("SYMBOL_"), QStringLiteral("TIDM"), 50),
           editable(QStringLiteral("STOCK_NAME"), QStringLiteral("Position"), 90), flag,
           editable(QStringLiteral("HIGH_TARGET"), QStringLiteral("Target"), 51),
           editable(QStringLiteral("MARKET_VALUE"), QStringLiteral("Market Value"), 80) });
    bind(DBGrid3, m.FDTablePORTFOLIOS,
         { TGridColumn(QStringLiteral("PORTFOLIO_NAME"), QStringLiteral("Portfolio Name"), 120),
           TGridColumn(QStringLiteral("LOCAL_COST"), QStringLiteral("Total Cost"), 80),
           TGridColumn(QStringLiteral("LOCAL_GAIN"), QStringLiteral("Gain"), 80),
           TGridColumn(QStringLiteral("LOCAL_MKT_VALUE"), QStringLiteral("Market Value"), 80),
           TGridColumn(QStringLiteral("LOCAL_REALISED_GAIN"), QStringLiteral("Realised Gain"), 80),
           TGridColumn(QStringLiteral("LOCAL_CASH"), QStringLiteral("Cash"), 80),
           TGridColumn(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Curr"), 35),
           TGridColumn(QStringLiteral("COST"), QStringLiteral("Total Cost"), 80),
           TGridColumn(QStringLiteral("GAIN"), QStringLiteral("Gain"), 80),
           TGridColumn(QStringLiteral("MARKET_VALUE"), QStringLiteral("Market Value"), 80),
           TGridColumn(QStringLiteral("REALISED_GAIN"), QStringLiteral("Realised Gain"), 80),
           TGridColumn(QStringLiteral("CASH"), QStringLiteral("Cash"), 80) });
    bind(DBGridTransactions, m.FDTableTRANSACTIONS,
         { TGridColumn(QStringLiteral("DATE_"), QStringLiteral("Date")), TGridColumn(QStringLiteral("ACTIVITY"), QStringLiteral("Activity")),
           TGridColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity")), TGridColumn(QStringLiteral("PRICE"), QStringLiteral("Price")),
           TGridColumn(QStringLiteral("TAX"), QStringLiteral("Tax")), TGridColumn(QStringLiteral("COMMISSION"), QStringLiteral("Commission")),
           TGridColumn(QStringLiteral("COST"), QStringLiteral("Cost")), TGridColumn(QStringLiteral("PROCEEDS"), QStringLiteral("Proceeds")),
           TGridColumn(QStringLiteral("REALISED_GAIN"), QStringLiteral("Realised gain")),
           TGridColumn(QStringLiteral("CURRENT_HOLDING"), QStringLiteral("Current holding")),
           TGridColumn(QStringLiteral("HOLDING_COST"), QStringLiteral("Current cost")) });
    bind(DBGridDividends, m.FDTableDIVIDENDS,
         { TGridColumn(QStringLiteral("DATE_"), QStringLiteral("Date")), TGridColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity")),
           TGridColumn(QStringLiteral("GROSS"), QStringLiteral("Gross")), TGridColumn(QStringLiteral("TAX"), QStringLiteral("Tax")),
           TGridColumn(QStringLiteral("NETCASH"), QStringLiteral("Net cash")) });
    bind(DBGridURLs, m.FDTablePOSITIONURLS,
         { TGridColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"), 150), TGridColumn(QStringLiteral("URL"), QStringLiteral("URL"), 250) });

    connect(m.DataSourcePOSITIONS, &TDataSource::DataChange, this, [this] {
        DBMemoNotesLoad();
        ShowPositionQuotePage();
    });
    PositionFooterLayout();
    if (FrameCash)
        FrameCash->InitialiseFrame(FCellPainter);
}

void TFormKivoPorfolioMain::CreateQuoteBooks()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    // Seam: the search dialog is handed to both books when it exists.
    delete QuoteGrabber;
    delete WatchListGrabber;
    QuoteGrabber = CreateQuoteBook(QStringLiteral("QuoteGrabber"), QStringLiteral("Portfolios Prices update"),
                                   m.FDTablePOSITIONS, this);
    WatchListGrabber = CreateQuoteBook(QStringLiteral("WatchListGrabber"), QStringLiteral("Watch List Prices update"),
                                       m.FDTableWATCHLIST, this);
    if (!FormUpdatePricesProgressDlg)
        FormUpdatePricesProgressDlg = new TFormUpdatePricesProgressDlg(this);
    QuoteGrabber->SetPricesProgressDlg(FormUpdatePricesProgressDlg);
    WatchListGrabber->SetPricesProgressDlg(FormUpdatePricesProgressDlg);
    // The portfolio book converts into the current portfolio's currency.
    connect(&m, &TDataModulePortfolo::PortfolioCurrencyChanged, QuoteGrabber->CurrencyConverter(),
            &TCurrencyConverter::SetPortfolioCurrencyCode);
    InstallCurrencyConversions(QuoteGrabber->CurrencyConverter());
}

void TFormKivoPorfolioMain::OpenDatabase()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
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
    PageControl1->setCurrentIndex(0);

    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QRect bounds = geometry();
    int top = ReadSettingInt(FormMain, Top, bounds.top());
    int left = ReadSettingInt(FormMain, Left, bounds.left());
    const int width = qMin(ReadSettingInt(FormMain, Width, bounds.width()), area.width());
    const int height = qMin(ReadSettingInt(FormMain, Height, bounds.height()), area.height());
    if (top <= 0)
        top = 0;
    if (left <= 0)
        left = 0;
    setGeometry(left, top, width, height);
    if (ReadSettingBool(FormMain, Maximized, true))
        setWindowState(windowState() | Qt::WindowMaximized);

    RestorePreferences();
    if (FormOptions)
        FormOptions->ShowChoices();

    ActionDetailedCashView->setChecked(ReadSettingBool(Settings, DetailedCashView, true));
    ActionDetailedCashViewExecute();

    FDefaultMarketIndex = ReadSettingInt(FormMain, Index, 0);
    if (FDefaultMarketIndex < 0 || FDefaultMarketIndex >= FSLIndexLookup.size())
        FDefaultMarketIndex = 0;
    ComboBoxIndexName->setCurrentIndex(FDefaultMarketIndex);
    ComboBoxIndexNameSelect();

    WatchListGrabber->SetAfterPageLoadInterval(QuoteGrabber->AfterPageLoadInterval());
    if (::Preferences().CheckUpdates)
        CheckLatestBuild();

    int count = ReadSettingInt(Info, UsageCount, 0) + 1;
    const int interval = ReadSettingInt(Info, UsageInterval, 50);
    if (count > interval) {
        const int result = ShowNagForm();
        if (result == 1) {
            WriteSettingInt(Info, UsageInterval, 500);
            // No maker's site set: no page to open.
            const QString site = ServiceAddress(MakerSite);
            if (!site.isEmpty())
                OpenURL(site + QStringLiteral("/donate.html"));
        } else {
            WriteSettingInt(Info, UsageInterval, 50);
        }
        count = 0;
    }
    WriteSettingInt(Info, UsageCount, count);

    // The cash view was initialised with the data sources.

    ApplyLocalCurrencyCode(ReadSetting(Settings, SettingNames::LocalCurrencyCode, QString()), true);
    if (FLocalCurrencyCode.isEmpty()) {
        ApplyLocalCurrencyCode(DefaultLocalCurrency(QLocale()), true);
        if (FLocalCurrencyCode == QLatin1String("GBP"))
            ::Preferences().CapitalGainMethod = 3;
        ShowOptionsOnCurrencyPage();
    }

    if (DataModulePortfolo->FDTablePORTFOLIOS->IsEmpty())
        ActionAddPortfolioExecute();
}

void TFormKivoPorfolioMain::LoadQuoteBooks()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    QuoteGrabber->SetAfterPageLoadInterval(ReadSettingInt(SettingNames::Settings, SettingNames::AfterPageLoadInterval, 1500));
    QuoteGrabber->QuotesClear();
    TTableCursor &portfolios = *m.FDTablePORTFOLIOS;
    TTableCursor &positions = *m.FDTablePOSITIONS;
    // Every position is quoted whatever the view shows (after a restore the user's filter is on).
    const bool filtered = !positions.Filter().isEmpty();
    if (filtered)
        SetPositionFilter(0);
    portfolios.DisableControls();
    positions.DisableControls();
    try {
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
            const QString currency = portfolios.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
            for (positions.First(); !positions.Eof(); positions.Next())
                QuoteGrabber->ReadQuoteFromDataSet(currency);
        }
        portfolios.First();
        positions.First();
    } catch (...) {
        positions.EnableControls();
        portfolios.EnableControls();
        if (filtered) {
            try {
                SetPositionFilter(::Preferences().ViewFilter);
            } catch (...) {
            }
        }
        throw;
    }
    positions.EnableControls();
    portfolios.EnableControls();
    if (filtered) {
        SetPositionFilter(::Preferences().ViewFilter);
        positions.First();
    }

    TTableCursor &watchList = *m.FDTableWATCHLIST;
    watchList.Open();
    WatchListGrabber->QuotesClear();
    WatchListGrabber->SetAfterPageLoadInterval(QuoteGrabber->AfterPageLoadInterval());
    for (watchList.First(); !watchList.Eof(); watchList.Next())
        WatchListGrabber->ReadQuoteFromDataSet(FLocalCurrencyCode);
    watchList.First();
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

void TFormKivoPorfolioMain::CheckLatestBuild()
{
    // Seam: the update check against the maker's published build text.
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TFormKivoPorfolioMain::closeEvent(QCloseEvent *AEvent)
{
    FormCloseQuery();
    AEvent->accept();
}

bool TFormKivoPorfolioMain::FormCloseQuery()
{
    using namespace SettingNames;
    try {
        if (!QuoteGrabber)
            throw Exception(QStringLiteral("The quote book does not exist"));
        WriteSettingInt(Settings, AfterPageLoadInterval, QuoteGrabber->AfterPageLoadInterval());
        WriteSettingBool(Settings, DetailedCashView, ActionDetailedCashView->isChecked());
        WriteSettingBool(FormMain, Maximized, isMaximized());
        if (!isMaximized() && !isMinimized()) {
            const QRect bounds = geometry();
            WriteSettingInt(FormMain, Top, bounds.top());
            WriteSettingInt(FormMain, Left, bounds.left());
            WriteSettingInt(FormMain, Width, bounds.width());
            WriteSettingInt(FormMain, Height, bounds.height());
        }
        // Seam: DoCloseQuery of the watch-list view once it exists.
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
    if (!QuoteGrabber)
        throw Exception(QStringLiteral("The database is not open"));
    return QuoteGrabber->CurrencyConverter()->ToLocalCurrency(ACurrencyCode, AValue);
}

void TFormKivoPorfolioMain::UpdateTotals()
{
    for (QAction *a : { ActionAddPortfolio, ActionAddTransaction, ActionReports })
        a->setEnabled(false);
    PageControlSummaryTransactions->setCurrentWidget(TabSheetSummary);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore
    {
        TFormKivoPorfolioMain *Form;
        ~TRestore()
        {
            for (QAction *a : { Form->ActionUpdatePrices, Form->ActionAddPortfolio, Form->ActionAddTransaction, Form->ActionReports })
                Form->EnableCommand(a, true);
            QApplication::restoreOverrideCursor();
        }
    } restore{ this };
    const TPortfolioTotals totals = UpdatePortfolioTotals(
        *DataModulePortfolo, [this](const QString &ACode, TMoney AValue) { return ToLocalCurrency(ACode, AValue); },
        ::Preferences().ViewFilter);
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
}

void TFormKivoPorfolioMain::ShowAmount(QLabel *ALabel, double AValue)
{
    const TFooterAmount amount = FooterAmount(AValue);
    ALabel->setText(amount.Text);
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::WindowText, amount.Negative ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
    ALabel->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------
// Prices

QList<QAction *> TFormKivoPorfolioMain::PriceUpdateConflicts() const
{
    // Commands that change the book, the positions or the totals while a run or write-back works
    // (a restore reopens the database and refills the book under the run's feet).
    return { ActionUpdatePrices, ActionUpdatePositionPrice, ActionAddPortfolio, ActionDeletePortfolio,
             ActionAddTransaction, ActionDeletePosition, ActionPositionProperties, ActionReports,
             ActionRecalculateTotals, ActionRestoreData };
}

void TFormKivoPorfolioMain::ActionUpdatePricesExecute()
{
    if (!QuoteGrabber)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore
    {
        TFormKivoPorfolioMain *Form;
        ~TRestore()
        {
            for (QAction *a : Form->PriceUpdateConflicts())
                Form->EnableCommand(a, true);
            QApplication::restoreOverrideCursor();
        }
    } restore{ this };
    for (QAction *a : PriceUpdateConflicts())
        a->setEnabled(false);
    if (QuoteGrabber->UpdatePrices())
        WritePortfolioPrices(false);
}

void TFormKivoPorfolioMain::ActionUpdatePositionPriceExecute()
{
    if (!QuoteGrabber || DataModulePortfolo->FDTablePOSITIONS->IsEmpty())
        return;
    struct TRestore
    {
        TFormKivoPorfolioMain *Form;
        ~TRestore()
        {
            for (QAction *a : Form->PriceUpdateConflicts())
                Form->EnableCommand(a, true);
        }
    } restore{ this };
    for (QAction *a : PriceUpdateConflicts())
        a->setEnabled(false);
    QuoteGrabber->UpdatePrice();
}

void TFormKivoPorfolioMain::WritePortfolioPrices(bool PricesOnly)
{
    for (QAction *a : { ActionUpdatePrices, ActionUpdatePositionPrice, ActionAddPortfolio, ActionAddTransaction,
                        ActionDeletePosition, ActionReports })
        a->setEnabled(false);
    PageControlSummaryTransactions->setCurrentIndex(0);
    struct TFinish
    {
        TFormKivoPorfolioMain *Form;
        ~TFinish()
        {
            for (QAction *a : { Form->ActionUpdatePrices, Form->ActionAddPortfolio, Form->ActionAddTransaction,
                                Form->ActionDeletePosition, Form->ActionUpdatePositionPrice, Form->ActionReports })
                Form->EnableCommand(a, true);
            // The totals follow the new prices also when the write-back stopped part way.
            RunCommand([this] { Form->UpdateTotals(); });
        }
    } finish{ this };
    WriteQuotesToPositions(*QuoteGrabber, PricesOnly);
}

void TFormKivoPorfolioMain::ApplyLocalCurrencyCode(const QString &ACode, bool AAtStartUp)
{
    const bool changed = ACode != FLocalCurrencyCode;
    FLocalCurrencyCode = ACode;
    LabelLocalCurrency->setText(ACode);
    if (!QuoteGrabber || !WatchListGrabber)
        return;   // the books take the code when start-up creates them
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

// ---------------------------------------------------------------------------------------------
// Tabs and views

void TFormKivoPorfolioMain::PageControl1Changing(int ALeaving)
{
    if (ALeaving == 0)
        WebBrowserIndex->stop();
    else if (ALeaving == 1)
        WebBrowserYahooStock->stop();
    // Seam: the watch-list and news views stop their web views (pages 3 and 4).
}

void TFormKivoPorfolioMain::PageControl1Change(int AIndex)
{
    MenuPortfolio->menuAction()->setVisible(AIndex == 0);
    MenuPosition->menuAction()->setVisible(AIndex == 0);
    MenuCash->menuAction()->setVisible(AIndex == 2);
    MenuWatchList->menuAction()->setVisible(AIndex == 3);
    switch (AIndex) {
    case 1:
        RunCommand([this] { ShowPositionQuotePage(); });
        break;
    case 2:
        // Seam: the cash view fills the page and its cursor moves to the newest entry.
        if (DataModulePortfolo && DataModulePortfolo->FDTableCASH->Active())
            DataModulePortfolo->FDTableCASH->Last();
        break;
    case 3:
        if (!FWatchListCreated) {
            FWatchListCreated = true;
            CreateWatchListFrame();
        }
        break;
    case 4:
        if (!FNewsCreated) {
            FNewsCreated = true;
            CreateNewsFrame();
        }
        break;
    default:
        break;
    }
}

void TFormKivoPorfolioMain::ShowPositionQuotePage()
{
    if (PageControl1->currentWidget() != TabSheetYahoo || !DataModulePortfolo)
        return;
    TTableCursor &positions = *DataModulePortfolo->FDTablePOSITIONS;
    if (!positions.Active() || positions.IsEmpty())
        return;
    const QString symbol = positions.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    if (symbol == FStockGraphSymbol)
        return;
    FStockGraphSymbol = symbol;
    EditURL->setText(ServiceAddress(SettingNames::QuotePageBase) + QStringLiteral("/quote/") + symbol);
    WebBrowserYahooStock->load(QUrl(EditURL->text()));
}

void TFormKivoPorfolioMain::ButtonYahooBrowserNavigateClick()
{
    WebBrowserYahooStock->load(QUrl::fromUserInput(EditURL->text()));
}

void TFormKivoPorfolioMain::ComboBoxIndexNameSelect()
{
    const int position = ComboBoxIndexName->currentIndex();
    if (position < 0 || position >= FSLIndexLookup.size())
        return;
    WebBrowserIndex->load(QUrl(ServiceAddress(SettingNames::IndexPageBase) + QStringLiteral("/quote/")
                               + FSLIndexLookup[position] + QStringLiteral(":IND")));
    ButtonSetDefaultIndex->setEnabled(position != FDefaultMarketIndex);
}

void TFormKivoPorfolioMain::ButtonSetDefaultIndexClick()
{
    FDefaultMarketIndex = ComboBoxIndexName->currentIndex();
    WriteSettingInt(SettingNames::FormMain, SettingNames::Index, FDefaultMarketIndex);
    ButtonSetDefaultIndex->setEnabled(false);
}

void TFormKivoPorfolioMain::DBMemoNotesLoad()
{
    TTableCursor &positions = *DataModulePortfolo->FDTablePOSITIONS;
    if (positions.State() == TDataSetState::Edit && DBMemoNotes->hasFocus())
        return;   // the user's own typing
    const QString notes = positions.Active() && !positions.IsEmpty()
        ? positions.FieldByName(QStringLiteral("NOTES")).AsString() : QString();
    DBMemoNotes->setReadOnly(!positions.Active() || positions.IsEmpty());
    if (DBMemoNotes->toPlainText() == notes)
        return;
    FLoadingNotes = true;
    DBMemoNotes->setPlainText(notes);
    FLoadingNotes = false;
}

void TFormKivoPorfolioMain::DBMemoNotesChange()
{
    if (FLoadingNotes || !DataModulePortfolo)
        return;
    RunCommand([this] {
        TTableCursor &positions = *DataModulePortfolo->FDTablePOSITIONS;
        if (!positions.Active() || positions.IsEmpty())
            return;
        if (positions.State() == TDataSetState::Browse)
            positions.Edit();
        positions.FieldByName(QStringLiteral("NOTES")).SetAsString(DBMemoNotes->toPlainText());
    });
}

void TFormKivoPorfolioMain::DBMemoNotesExit()
{
    // Leaving the editor stores the notes with the row.
    if (DataModulePortfolo && DataModulePortfolo->FDTablePOSITIONS->Active())
        RunCommand([] { DataModulePortfolo->FDTablePOSITIONS->CheckBrowseMode(); });
}

bool TFormKivoPorfolioMain::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == DBMemoNotes && AEvent->type() == QEvent::FocusOut)
        DBMemoNotesExit();
    return QMainWindow::eventFilter(AWatched, AEvent);
}

void TFormKivoPorfolioMain::BindCashMenuItems(QAction *AAddDividend, QAction *AAddReceiptPayment, QAction *ADeleteCash,
                                              QAction *ARecalculateCashBalances)
{
    auto replace = [](QMenu *AMenu, QAction *&AItem, QAction *ACommand) {
        AMenu->insertAction(AItem, ACommand);
        AMenu->removeAction(AItem);
        AItem->deleteLater();
        AItem = ACommand;
    };
    replace(MenuPosition, MenuItemAddDividendPosition, AAddDividend);
    replace(MenuCash, MenuItemAddDividendCash, AAddDividend);
    replace(PopupMenuPositions, MenuItemAddDividendPopup, AAddDividend);
    replace(MenuCash, MenuItemReceiptPayment, AAddReceiptPayment);
    replace(MenuCash, MenuItemDeleteCash, ADeleteCash);
    replace(MenuCash, MenuItemRecalculateBalances, ARecalculateCashBalances);
}

void TFormKivoPorfolioMain::BindWatchListMenuItems(QAction *AAddWatchItem, QAction *ADeleteWatchItem,
                                                   QAction *AUpdateWatchPrices)
{
    auto replace = [this](QAction *&AItem, QAction *ACommand) {
        MenuWatchList->insertAction(AItem, ACommand);
        MenuWatchList->removeAction(AItem);
        AItem->deleteLater();
        AItem = ACommand;
    };
    replace(MenuItemAddWatchItem, AAddWatchItem);
    replace(MenuItemDeleteWatchItem, ADeleteWatchItem);
    replace(MenuItemUpdateWatchPrices, AUpdateWatchPrices);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFormKivoPorfolioMain::ActionRestoreDataExecute()
{
    if (ShowFormModal<TFormRestoreFromBackup>() != mrYes)
        return;
    OpenDatabase();
    // The restore closed every cursor: the watch list and the books and totals come back too.
    LoadQuoteBooks();
    UpdateTotalsOrReportRates();
}

void TFormKivoPorfolioMain::ActionPreferencesExecute()
{
    // Either way the lower page control returns to its Summary page.
    struct TSummaryPage
    {
        TFormKivoPorfolioMain *Form;
        ~TSummaryPage() { Form->PageControlSummaryTransactions->setCurrentWidget(Form->TabSheetSummary); }
    } summary{ this };
    if (!FormOptions)
        return;
    FormOptions->ButtonApply->setEnabled(false);
    if (FormOptions->ShowModalOnPage(nullptr) == mrOk) {
        // Seam: the news view, when it exists, reloads its tab names.
    }
}

void TFormKivoPorfolioMain::ActionAddPortfolioExecute()
{
    ShowPortfolioDialog(true, FLocalCurrencyCode);
}

void TFormKivoPorfolioMain::ActionEditPortfolioExecute()
{
    ShowPortfolioDialog(false, FLocalCurrencyCode);
}

void TFormKivoPorfolioMain::ActionDeletePortfolioExecute()
{
    DeleteCurrentPortfolio();
}

void TFormKivoPorfolioMain::ActionDetailedCashViewExecute()
{
    ApplyDetailedCashView(ActionDetailedCashView->isChecked(), PageControl1, TabSheetCash, ActionAdjustCashBalance);
}

void TFormKivoPorfolioMain::ActionClearFlagsExecute()
{
    RunClearFlags(PageControlSummaryTransactions);
}

void TFormKivoPorfolioMain::ActionRecalculateTotalsExecute()
{
    UpdateTotals();
}

void TFormKivoPorfolioMain::CreateCashFrame()
{
    // The grids are bound when the data module exists (BindDataSources).
    FrameCash = new TFrameCash(TabSheetCash);
    FrameCash->setMinimumSize(1, 1);
    TabSheetCash->layout()->addWidget(FrameCash);
    FrameCash->SetCommands(AccountingCashCommands(this));
    BindCashMenuItems(FrameCash->ActionAddDividend, FrameCash->ActionAddReceiptPayment, FrameCash->ActionDeleteCash,
                      FrameCash->ActionRecalculateCashBalances);
}

void TFormKivoPorfolioMain::CreateWatchListFrame()
{
    // Seam: the watch-list view on TabSheetWatch, its initialisation and BindWatchListMenuItems.
}

void TFormKivoPorfolioMain::CreateNewsFrame()
{
    // Seam: the news view on TabSheetNews and its initialisation.
}
