#include "MainForm.h"
#include "WindowState.h"
#include "base/ErrorReport.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include "ui/base/DataGrid.h"
#include "ui/accounting/CashFrame.h"
#include "ui/base/WebViews.h"
#include "ui/marketdata/WatchListFrame.h"
#include "ui/news/NewsFrame.h"
#include "ui/options/OptionsDlg.h"
#include "ui/charts/ChartsFrame.h"
#include "ui/portfolio/CellPainter.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineView>

// Building the main window: menus, tool bar, pages and their components.

namespace {

// Adds AItems to AMenu; nullptr is a separator.
void AddMenuItems(QMenu *AMenu, const QList<QAction *> &AItems)
{
    for (QAction *a : AItems)
        if (a)
            AMenu->addAction(a);
        else
            AMenu->addSeparator();
}

QLabel *AmountLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

void TFormKivoPorfolioMain::CreateMenus()
{
    // Menus and pop-up menus list their items; nullptr is a separator.
    auto menu = [this](const QString &AName, const QString &ACaption, const QList<QAction *> &AItems) {
        QMenu *m = menuBar()->addMenu(ACaption);
        m->setObjectName(AName);
        AddMenuItems(m, AItems);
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

void TFormKivoPorfolioMain::CreatePages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);
    // In the order of TMainPage.
    CreatePositionsPage();
    CreateYahooPage();
    TabSheetCash = AddViewPage(TMainPage::Cash, QStringLiteral("TabSheetCash"), QStringLiteral("Cash"));
    TabSheetWatch = AddViewPage(TMainPage::WatchList, QStringLiteral("TabSheetWatch"), QStringLiteral("Watch list"));
    TabSheetNews = AddViewPage(TMainPage::News, QStringLiteral("TabSheetNews"), QStringLiteral("News"));
    TabSheetCharts = AddViewPage(TMainPage::Charts, QStringLiteral("TabSheetCharts"), QStringLiteral("Charts"));
    CreateCashFrame();
    CreateChartsFrame();
    FillMarketIndexList();
}

QWidget *TFormKivoPorfolioMain::AddViewPage(TMainPage APage, const QString &AName, const QString &ACaption)
{
    auto *page = new QWidget;
    page->setObjectName(AName);
    page->setLayout(new QVBoxLayout);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    PageControl1->insertTab(int(APage), page, ACaption);
    return page;
}

void TFormKivoPorfolioMain::CreateWatchListFrame()
{
    TWatchListContext context;
    context.WatchListGrabber = WatchListGrabber;
    context.CellPainter = FCellPainter;
    context.LinkDialog = FormAddURL;
    context.TargetsReached = FContext.TargetsReached;
    context.ShowReports = FShowReports;
    // The positions' run shares the progress window; a restore would reopen the list under the run.
    context.RunConflicts = { ActionUpdatePrices, ActionUpdatePositionPrice, ActionRestoreData };
    FrameWatchList = new TFrameWatchList(context, TabSheetWatch);
    FrameWatchList->setMinimumSize(1, 1);
    TabSheetWatch->layout()->addWidget(FrameWatchList);
    FrameWatchList->InitialiseFrame();
    SetCommandAvailable(FrameWatchList->ActionUpdateWatchPrices, true);
    BindWatchListMenuItems(FrameWatchList->ActionAddWatchItem, FrameWatchList->ActionDeleteWatchItem,
                           FrameWatchList->ActionUpdateWatchPrices);
}

void TFormKivoPorfolioMain::CreateCashFrame()
{
    // The grids are bound when the data module opens (BindDataSources).
    FrameCash = new TFrameCash(TabSheetCash);
    FrameCash->setMinimumSize(1, 1);
    TabSheetCash->layout()->addWidget(FrameCash);
}

void TFormKivoPorfolioMain::CreateNewsFrame()
{
    FrameNews = new TFrameNews(TabSheetNews);
    TabSheetNews->layout()->addWidget(FrameNews);
    // No site stored yet: the options dialog offers (and stores) the usual ones.
    FrameNews->OnShowNewsLinksOptions = [] {
        if (FormOptions)
            FormOptions->ShowModalOnPage(FormOptions->TabSheetNewsLinks);
    };
    FrameNews->InitialiseFrame();
}

void TFormKivoPorfolioMain::CreateChartsFrame()
{
    TChartsContext context;
    context.LocalCurrencyCode = [this] { return FLocalCurrencyCode; };
    context.ToLocal = [this](const QString &ACode, TMoney AValue) { return ToLocalCurrency(ACode, AValue); };
    context.ViewFilter = [] { return ::Preferences().ViewFilter; };
    // The charts draw when their tab is first shown and again after every totals pass.
    FrameCharts = new TFrameCharts(FDataModule, context, TabSheetCharts);
    FrameCharts->setMinimumSize(1, 1);
    TabSheetCharts->layout()->addWidget(FrameCharts);
}

QMenu *TFormKivoPorfolioMain::MakePopup(const QString &AName, const QList<QAction *> &AItems)
{
    auto *m = new QMenu(this);
    m->setObjectName(AName);
    AddMenuItems(m, AItems);
    return m;
}

QTableView *TFormKivoPorfolioMain::MakeGrid(const QString &AName, QMenu *APopup)
{
    QTableView *grid = NewDataGrid(AName);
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
    // The summary's twelve columns want most of the width; the index page takes the rest, and
    // both grow in that ratio with the window.
    bottom->setSizes({ 640, 420 });
    bottom->setStretchFactor(0, 3);
    bottom->setStretchFactor(1, 2);
    splitter->addWidget(bottom);
    splitter->setSizes({ 330, 320 });
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    PageControl1->insertTab(int(TMainPage::Positions), TabSheetPortfolios, QStringLiteral("Positions"));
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
    LabelLocalCurrency->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    // A row of labels under the grid's columns, moving with them: the currency code at the left of
    // the name column with the grand total right-aligned after it, then one total under each local
    // column, each right-aligned like the numbers above it.
    QHeaderView *header = DBGrid3->horizontalHeader();
    const int offset = DBGrid3->viewport()->x() - header->offset();
    const int h = LabelTotal->parentWidget()->height();
    const int margin = FooterMargin();
    const int nameWidth = header->sectionSize(0);
    const int currencyWidth = LabelLocalCurrency->sizeHint().width();
    LabelLocalCurrency->setGeometry(offset + margin, 0, currencyWidth, h);
    LabelTotal->setGeometry(offset + margin + currencyWidth, 0, nameWidth - currencyWidth - 2 * margin, h);
    QLabel *labels[] = { LabelCost, LabelGain, LabelValue, LabelRealised, LabelCash };
    for (int i = 0; i < 5; ++i)
        labels[i]->setGeometry(offset + header->sectionPosition(i + 1) + margin, 0, header->sectionSize(i + 1) - 2 * margin, h);
}

int TFormKivoPorfolioMain::FooterMargin() const
{
    return DBGrid3->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGrid3) + 1;
}

void TFormKivoPorfolioMain::FitColumnsToFooter()
{
    // The columns widen for the totals under them, so no total is ever cut.
    TGridColumnSizer *sizer = TGridColumnSizer::Of(DBGrid3);
    if (!sizer)
        return;
    const int margins = 2 * FooterMargin();
    sizer->SetMinimumWidth(0, LabelLocalCurrency->sizeHint().width() + LabelTotal->sizeHint().width() + margins
                                  + QFontMetrics(LabelTotal->font()).averageCharWidth());
    QLabel *labels[] = { LabelCost, LabelGain, LabelValue, LabelRealised, LabelCash };
    for (int i = 0; i < 5; ++i)
        sizer->SetMinimumWidth(i + 1, labels[i]->sizeHint().width() + margins);
    PositionFooterLayout();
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
    // One column of descriptions, no title row; a double-click opens the link.
    DBGridURLs->horizontalHeader()->setVisible(false);
    DBGridURLs->horizontalHeader()->setStretchLastSection(true);
    DBGridURLs->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    splitter->setSizes({ 360, 900 });
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    PageControl1->insertTab(int(TMainPage::Yahoo), TabSheetYahoo, QStringLiteral("Yahoo"));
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
// What the pages do

void TFormKivoPorfolioMain::PageControl1Changing(TMainPage ALeaving)
{
    if (ALeaving == TMainPage::Positions)
        WebBrowserIndex->stop();
    else if (ALeaving == TMainPage::Yahoo)
        WebBrowserYahooStock->stop();
    else if (ALeaving == TMainPage::WatchList && FrameWatchList)
        FrameWatchList->StopWebView();
    else if (ALeaving == TMainPage::News && FrameNews)
        FrameNews->StopLoading();
}

void TFormKivoPorfolioMain::PageControl1Change(TMainPage APage)
{
    // Each menu shows with the page whose commands it holds.
    MenuPortfolio->menuAction()->setVisible(APage == TMainPage::Positions);
    MenuPosition->menuAction()->setVisible(APage == TMainPage::Positions);
    MenuCash->menuAction()->setVisible(APage == TMainPage::Cash);
    MenuWatchList->menuAction()->setVisible(APage == TMainPage::WatchList);
    switch (APage) {
    case TMainPage::Yahoo:
        RunCommand([this] { ShowPositionQuotePage(); });
        break;
    case TMainPage::Cash:
        // The newest cash entry is current.
        if (FDataModule.FDTableCASH->Active())
            FDataModule.FDTableCASH->Last();
        break;
    case TMainPage::WatchList:
        if (!FrameWatchList)
            CreateWatchListFrame();
        break;
    case TMainPage::News:
        if (!FrameNews)
            CreateNewsFrame();
        break;
    default:
        break;
    }
}

void TFormKivoPorfolioMain::ActionDetailedCashViewExecute()
{
    ApplyDetailedCashView(ActionDetailedCashView->isChecked(), PageControl1, TabSheetCash, ActionAdjustCashBalance);
}

void TFormKivoPorfolioMain::ShowPositionQuotePage()
{
    if (PageControl1->currentWidget() != TabSheetYahoo)
        return;
    TTableCursor &positions = *FDataModule.FDTablePOSITIONS;
    if (!positions.Active() || positions.IsEmpty())
        return;
    const QString symbol = positions.FieldByName(ColumnNames::SYMBOL_).AsString();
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
    WindowState::SetMarketIndex(FDefaultMarketIndex);
    ButtonSetDefaultIndex->setEnabled(false);
}

void TFormKivoPorfolioMain::DBMemoNotesLoad()
{
    TTableCursor &positions = *FDataModule.FDTablePOSITIONS;
    if (positions.State() == TDataSetState::Edit && DBMemoNotes->hasFocus())
        return;   // the user's own typing
    const QString notes = positions.Active() && !positions.IsEmpty()
        ? positions.FieldByName(ColumnNames::NOTES).AsString() : QString();
    DBMemoNotes->setReadOnly(!positions.Active() || positions.IsEmpty());
    if (DBMemoNotes->toPlainText() == notes)
        return;
    FLoadingNotes = true;
    DBMemoNotes->setPlainText(notes);
    FLoadingNotes = false;
}

void TFormKivoPorfolioMain::DBMemoNotesChange()
{
    if (FLoadingNotes)
        return;
    RunCommand([this] {
        TTableCursor &positions = *FDataModule.FDTablePOSITIONS;
        if (!positions.Active() || positions.IsEmpty())
            return;
        if (positions.State() == TDataSetState::Browse)
            positions.Edit();
        positions.FieldByName(ColumnNames::NOTES).SetAsString(DBMemoNotes->toPlainText());
    });
}

void TFormKivoPorfolioMain::DBMemoNotesExit()
{
    // Leaving the editor stores the notes with the row.
    TTableCursor *positions = FDataModule.FDTablePOSITIONS;
    if (positions->Active())
        RunCommand([positions] { positions->CheckBrowseMode(); });
}

bool TFormKivoPorfolioMain::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == DBMemoNotes && AEvent->type() == QEvent::FocusOut)
        DBMemoNotesExit();
    return QMainWindow::eventFilter(AWatched, AEvent);
}
