/*
 * The watch-list page of the main window. The List tab holds the watch-list grid, its research
 * links and its notes; the Yahoo tab holds a narrower grid beside a web view of the current item's
 * quote page. Both grids are models over the same watch-list cursor, so a row chosen in one is
 * current in the other, and both refresh from the cursor's DataChanged. Price updates go through
 * the context's watch-list book, are written back with WriteQuotesToWatchList and pass target
 * crossings to the context's TargetsReached callback. InitialiseFrame must run before the grids
 * show data.
 */
#include "WatchListFrame.h"
#include "AddWatchItemDlg.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabberBase.h"
#include "marketdata/TargetCrossings.h"
#include "PriceAgeHints.h"
#include "ui/store/CursorModel.h"
#include "ui/base/UiHelpers.h"
#include "ui/base/WebViews.h"
#include "ui/portfolio/ResearchLinkCommands.h"
#include "ui/store/DBMemo.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "store/Settings.h"
#include "ui/base/DataGrid.h"
#include "ui/base/Icons.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
// Example: "&Add Watch item" with no hint gets the tooltip "Add Watch item" and an empty status
// tip. With a hint, the hint is both the tooltip and the status tip.
QAction *WatchAction(QWidget *AOwner, const char *AName, const QString &ACaption, const QString &AHint = QString(),
                     const QString &AIcon = QString())
{
    auto *action = new QAction(ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    action->setToolTip(AHint.isEmpty() ? QString(ACaption).remove(QLatin1Char('&')) : AHint);
    action->setStatusTip(AHint);
    action->setProperty("category", QStringLiteral("Watch List"));
    if (!AIcon.isEmpty())
        action->setIcon(BundledIcon(AIcon));
    return action;
}

QTableView *Grid(const char *AName, QMenu *APopup, QWidget *AParent)
{
    QTableView *grid = NewDataGrid(QString::fromLatin1(AName), AParent);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid is the context of the connection, so the connection ends with the grid. The menu
    // pops up at the clicked point, mapped from viewport to screen coordinates.
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, APopup](const QPoint &APos) { APopup->popup(grid->viewport()->mapToGlobal(APos)); });
    return grid;
}

TCursorModel *Bind(QTableView *AGrid, TTableCursor *ACursor, const QList<TGridColumn> &AColumns, QObject *AOwner)
{
    // The model is owned by AOwner, not by the grid it is bound to.
    auto *model = new TCursorModel(ACursor, AColumns, AOwner);
    model->BindView(AGrid);
    return model;
}

// Differs from the SYMBOL_ columns only by passing false as the fourth argument, where those
// columns use the constructor's default.
TGridColumn Editable(const char *AField, const char *ATitle, int AWidth = -1)
{
    return TGridColumn(QLatin1String(AField), QLatin1String(ATitle), AWidth, false);
}

// Both cursors are taken from the data module on each call; the frame keeps no pointer of its own
// to them.
TTableCursor &WatchListCursor() { return *DataModulePortfolo->FDTableWATCHLIST; }
TTableCursor &LinksCursor() { return *DataModulePortfolo->FDTableWATCHLISTURLS; }
} // namespace

TFrameWatchList::TFrameWatchList(const TWatchListContext &AContext, QWidget *AParent) : QWidget(AParent), FContext(AContext)
{
    setObjectName(QStringLiteral("FrameWatchList"));

    ActionAddWatchItem = WatchAction(this, "ActionAddWatchItem", QStringLiteral("&Add Watch item"), QString(), QStringLiteral("add-watch-item"));
    ActionDeleteWatchItem = WatchAction(this, "ActionDeleteWatchItem", QStringLiteral("&Delete Watch item"), QString(), QStringLiteral("delete-watch-item"));
    ActionReports = WatchAction(this, "ActionReports", QStringLiteral("&Reports..."), QStringLiteral("Show Reports dialog"), QStringLiteral("reports"));
    ActionUpdateWatchPrices = WatchAction(this, "ActionUpdateWatchPrices", QStringLiteral("&Update Prices"), QStringLiteral("Update Prices"),
                                          QStringLiteral("update-prices"));
    ActionUpdateWatchItemPrice = WatchAction(this, "ActionUpdateWatchItemPrice", QStringLiteral("Update &Price data"));
    // Hidden, so it shows in no menu or tool bar. It is still connected below and enabled by
    // UpdateUI.
    ActionUpdateWatchItemPrice->setVisible(false);
    ActionWatchURLAdd = WatchAction(this, "ActionWatchURLAdd", QStringLiteral("&Add URL..."), QStringLiteral("Add a Web URL"));
    ActionWatchURLEdit = WatchAction(this, "ActionWatchURLEdit", QStringLiteral("&Edit URL..."), QStringLiteral("Edit Web URL"));
    ActionWatchURLDelete = WatchAction(this, "ActionWatchURLDelete", QStringLiteral("&Delete URL"), QStringLiteral("Delete Web URL"));
    ActionWatchURLOpen = WatchAction(this, "ActionWatchURLOpen", QStringLiteral("&Open URL in browser..."), QStringLiteral("Open Web URL in Browser"));
    // Every handler goes through RunCommand, whether it is started from a menu, a tool bar or the
    // Delete key.
    auto run = [this](QAction *AAction, void (TFrameWatchList::*AHandler)()) {
        connect(AAction, &QAction::triggered, this, [this, AHandler] { RunCommand([this, AHandler] { (this->*AHandler)(); }); });
    };
    run(ActionAddWatchItem, &TFrameWatchList::ActionAddWatchItemExecute);
    run(ActionDeleteWatchItem, &TFrameWatchList::ActionDeleteWatchItemExecute);
    run(ActionReports, &TFrameWatchList::ActionReportsExecute);
    run(ActionUpdateWatchPrices, &TFrameWatchList::ActionUpdateWatchPricesExecute);
    run(ActionUpdateWatchItemPrice, &TFrameWatchList::ActionUpdateWatchItemPriceExecute);

    PopupMenuWatchList = new QMenu(this);
    PopupMenuWatchList->setObjectName(QStringLiteral("PopupMenuWatchList"));
    PopupMenuWatchList->addActions({ ActionUpdateWatchItemPrice, ActionAddWatchItem, ActionDeleteWatchItem });
    PopupMenuWatchURLs = new QMenu(this);
    PopupMenuWatchURLs->setObjectName(QStringLiteral("PopupMenuWatchURLs"));
    PopupMenuWatchURLs->addActions({ ActionWatchURLOpen, ActionWatchURLAdd, ActionWatchURLEdit, ActionWatchURLDelete });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControlWatchYahoo = new QTabWidget(this);
    PageControlWatchYahoo->setObjectName(QStringLiteral("PageControlWatchYahoo"));
    layout->addWidget(PageControlWatchYahoo);

    // "List": tool bar, the list and, below a splitter, the links and the notes.
    TabSheetWatchList = new QWidget;
    TabSheetWatchList->setObjectName(QStringLiteral("TabSheetWatchList"));
    auto *list = new QVBoxLayout(TabSheetWatchList);
    list->setContentsMargins(0, 0, 0, 0);
    ToolBarWatchList = new QToolBar(TabSheetWatchList);
    ToolBarWatchList->setObjectName(QStringLiteral("ToolBarWatchList"));
    ToolBarWatchList->setIconSize(QSize(32, 32));
    ToolBarWatchList->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBarWatchList->addActions({ ActionReports, ActionAddWatchItem, ActionUpdateWatchPrices, ActionDeleteWatchItem });
    list->addWidget(ToolBarWatchList);
    SplitterWatchList = new QSplitter(Qt::Vertical, TabSheetWatchList);
    SplitterWatchList->setObjectName(QStringLiteral("SplitterWatchList"));
    DBGrid6 = Grid("DBGrid6", PopupMenuWatchList, SplitterWatchList);
    // The frame filters the grid's keys; see eventFilter for the Delete key.
    DBGrid6->installEventFilter(this);
    SplitterWatchList->addWidget(DBGrid6);
    PanelInfo = new QWidget(SplitterWatchList);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    auto *info = new QHBoxLayout(PanelInfo);
    info->setContentsMargins(2, 2, 2, 2);
    auto *links = new QVBoxLayout;
    auto *linksBar = new QHBoxLayout;
    linksBar->addWidget(new QLabel(QStringLiteral("Web URLs "), PanelInfo));
    ToolBarWatchURLs = new QToolBar(PanelInfo);
    ToolBarWatchURLs->setObjectName(QStringLiteral("ToolBarWatchURLs"));
    ToolBarWatchURLs->addActions({ ActionWatchURLAdd, ActionWatchURLEdit, ActionWatchURLDelete, ActionWatchURLOpen });
    linksBar->addWidget(ToolBarWatchURLs, 1);
    links->addLayout(linksBar);
    DBGrid10 = Grid("DBGrid10", PopupMenuWatchURLs, PanelInfo);
    DBGrid10->horizontalHeader()->setVisible(false);
    DBGrid10->horizontalHeader()->setStretchLastSection(true);
    // The links grid is read-only, has no header and stretches its one column to the full width.
    DBGrid10->setEditTriggers(QAbstractItemView::NoEditTriggers);
    links->addWidget(DBGrid10, 1);
    info->addLayout(links, 3);
    DBMemoWatchMemo = new TDBMemo(PanelInfo);
    DBMemoWatchMemo->setObjectName(QStringLiteral("DBMemoWatchMemo"));
    DBMemoWatchMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info->addWidget(DBMemoWatchMemo, 5);
    SplitterWatchList->addWidget(PanelInfo);
    // Extra height goes to the list grid, while the info panel keeps its size.
    SplitterWatchList->setStretchFactor(0, 1);
    SplitterWatchList->setStretchFactor(1, 0);
    list->addWidget(SplitterWatchList, 1);
    PageControlWatchYahoo->addTab(TabSheetWatchList, QStringLiteral("List"));

    // "Yahoo": the list at the left, the current item's quote page at the right.
    TabSheetWatchYahoo = new QWidget;
    TabSheetWatchYahoo->setObjectName(QStringLiteral("TabSheetWatchYahoo"));
    auto *yahoo = new QHBoxLayout(TabSheetWatchYahoo);
    yahoo->setContentsMargins(0, 0, 0, 0);
    auto *yahooSplitter = new QSplitter(Qt::Horizontal, TabSheetWatchYahoo);
    DBGrid1 = Grid("DBGrid1", PopupMenuWatchList, yahooSplitter);
    DBGrid1->installEventFilter(this);
    yahooSplitter->addWidget(DBGrid1);
    auto *page = new QWidget(yahooSplitter);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *addressRow = new QHBoxLayout;
    EditWatchURL = new QLineEdit(page);
    EditWatchURL->setObjectName(QStringLiteral("EditWatchURL"));
    ButtonWatchNavigate = new QPushButton(QStringLiteral("-->"), page);
    ButtonWatchNavigate->setObjectName(QStringLiteral("ButtonWatchNavigate"));
    addressRow->addWidget(EditWatchURL, 1);
    addressRow->addWidget(ButtonWatchNavigate);
    pageLayout->addLayout(addressRow);
    WebBrowserWatchList = MakeWebView(QStringLiteral("WebBrowserWatchList"), page);
    pageLayout->addWidget(WebBrowserWatchList, 1);
    yahooSplitter->addWidget(page);
    // Starts at 420 and 800 pixels, and any later extra width goes to the page.
    yahooSplitter->setSizes({ 420, 800 });
    yahooSplitter->setStretchFactor(1, 1);
    yahoo->addWidget(yahooSplitter);
    PageControlWatchYahoo->addTab(TabSheetWatchYahoo, QStringLiteral("Yahoo"));

    connect(ButtonWatchNavigate, &QPushButton::clicked, this, &TFrameWatchList::ButtonWatchNavigateClick);
    connect(EditWatchURL, &QLineEdit::returnPressed, this, &TFrameWatchList::ButtonWatchNavigateClick);
    // Every tab change goes through ShowWatchQuotePage, which does nothing unless the Yahoo tab is
    // the current one.
    connect(PageControlWatchYahoo, &QTabWidget::currentChanged, this, [this] { RunCommand([this] { ShowWatchQuotePage(); }); });
    // Only a splitter moved by the user sets this flag; DoCloseQuery saves the panel height only
    // then.
    connect(SplitterWatchList, &QSplitter::splitterMoved, this, [this] { FSplitter4Moved = true; });

    FLinkCommands = new TResearchLinkCommands(&WatchListCursor(), &LinksCursor(), FContext.LinkDialog, this);
    FLinkCommands->Bind(ActionWatchURLAdd, ActionWatchURLEdit, ActionWatchURLDelete, ActionWatchURLOpen, nullptr, DBGrid10);
    // Adding, editing or deleting a link re-enables or disables the actions through UpdateUI.
    connect(FLinkCommands, &TResearchLinkCommands::LinksChanged, this, &TFrameWatchList::UpdateUI);
    UpdateUI();
}

void TFrameWatchList::InitialiseFrame()
{
    TTableCursor &watchList = WatchListCursor();
    // The models, price hints, memo binding and DataChanged handler are made on the first call
    // only. Later calls only reopen the cursors and reset the layout, so no duplicate connections
    // build up.
    if (!FListModel) {
        FListModel = Bind(DBGrid6, &watchList,
                          { TGridColumn(QStringLiteral("SYMBOL_"), QStringLiteral("TIDM"), 70),
                            Editable("STOCK_NAME", "Name", 180), Editable("HIGH_TARGET", "High target", 75),
                            Editable("LOW_TARGET", "Low target", 75), Editable("LAST_", "Last", 65),
                            Editable("TODAY_CHANGE", "Today", 60), Editable("CURRENCY_CODE", "Curr", 40),
                            Editable("PE", "PE", 50), Editable("FWD_PE", "Fwd PE", 55), Editable("EPS", "EPS", 60),
                            Editable("FWD_EPS", "Fwd EPS", 60), Editable("YIELD", "Yield", 50),
                            Editable("MARKET_CAP", "Market Cap", 90), Editable("FINANCIAL_YEAR", "Financials", 80),
                            Editable("SECTOR", "Sector", 140) },
                          this);
        FQuoteModel = Bind(DBGrid1, &watchList,
                           { TGridColumn(QStringLiteral("SYMBOL_"), QStringLiteral("TIDM"), 60),
                             Editable("STOCK_NAME", "Name", 120), Editable("HIGH_TARGET", "High target", 72),
                             Editable("LOW_TARGET", "Low target", 72), Editable("LAST_", "Last", 55),
                             Editable("TODAY_CHANGE", "Today", 50) },
                           this);
        // A price's tooltip says when it was fetched; an old one is marked, as in the positions grid.
        if (FContext.WatchListGrabber)
            for (TCursorModel *model : { FListModel, FQuoteModel })
                ShowPriceAges(*model, *FContext.WatchListGrabber);
        FLinksModel = Bind(DBGrid10, &LinksCursor(), { TGridColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Description")) }, this);
        DBMemoWatchMemo->Bind(&watchList, QStringLiteral("NOTES"));
        connect(&watchList, &TTableCursor::DataChanged, this, [this, &watchList] {
            // A walk over every row (the write-back) is heard of once, when it ends.
            if (watchList.ControlsDisabled())
                return;
            UpdateUI();
            // A change of row loads the new item's quote page when the Yahoo tab is showing.
            RunCommand([this] { ShowWatchQuotePage(); });
        });
    }
    ReopenCursors();
    ActionDeleteWatchItem->setEnabled(!watchList.IsEmpty());
    // The stored height of the info panel, 250 if none is stored. The list gets the rest but never
    // less than 100. Example: a splitter 600 high gives 350 and 250; one 300 high gives 100 and
    // 250.
    const int height = ReadSettingInt(SettingNames::WatchList, SettingNames::PanelInfoHeight, 250);
    SplitterWatchList->setSizes({ qMax(SplitterWatchList->height() - height, 100), height });
    UpdateUI();
    if (FContext.CellPainter) {
        DBGrid6->setItemDelegate(FContext.CellPainter);
        DBGrid1->setItemDelegate(FContext.CellPainter);
    }
    FSplitter4Moved = false;
    // Clearing the last loaded symbol makes the next visit to the Yahoo tab load the page, even
    // for the same symbol.
    FWatchGraphSymbol.clear();
    // The frame always opens on the List tab.
    PageControlWatchYahoo->setCurrentWidget(TabSheetWatchList);
}

void TFrameWatchList::ReopenCursors()
{
    WatchListCursor().Open();
    LinksCursor().Open();
    UpdateUI();
}

void TFrameWatchList::DoCloseQuery()
{
    // The height is written only if the user moved the splitter since InitialiseFrame.
    if (FSplitter4Moved)
        WriteSettingInt(SettingNames::WatchList, SettingNames::PanelInfoHeight, PanelInfo->height());
}

void TFrameWatchList::UpdateUI()
{
    TTableCursor &watchList = WatchListCursor();
    // A cursor that is not active counts as empty.
    const bool hasItems = watchList.Active() && !watchList.IsEmpty();
    for (QAction *a : { ActionDeleteWatchItem, ActionUpdateWatchItemPrice, ActionWatchURLAdd, ActionWatchURLEdit,
                        ActionWatchURLDelete, ActionWatchURLOpen })
        a->setEnabled(hasItems && !FRunning);
    // Reports needs rows and a ShowReports callback. Add and Update Prices need only a book, so
    // they stay enabled on an empty list.
    ActionReports->setEnabled(hasItems && bool(FContext.ShowReports));
    ActionAddWatchItem->setEnabled(!FRunning && FContext.WatchListGrabber);
    ActionUpdateWatchPrices->setEnabled(!FRunning && FContext.WatchListGrabber);
}

void TFrameWatchList::SetRunning(bool ARunning)
{
    FRunning = ARunning;
    // The context's conflicting actions are turned off for the length of a run and turned on again
    // after it.
    for (QAction *a : std::as_const(FContext.RunConflicts))
        a->setEnabled(!ARunning);
    UpdateUI();
}

void TFrameWatchList::ActionAddWatchItemExecute()
{
    TQuoteGrabberBase *book = FContext.WatchListGrabber;
    if (!book)
        return;
    // If the dialog is deleted while exec runs, the QPointer goes null, and deleting a null
    // pointer does nothing.
    QPointer<TFormEnterWatchItem> dialog = new TFormEnterWatchItem(book, this);
    const int result = ModalResultOf(dialog->exec());
    delete dialog;
    // Cancel or any result other than OK leaves the book and the list as they were.
    if (result != mrOk)
        return;
    book->ReadQuoteFromDataSet(book->CurrencyConverter()->LocalCurrencyCode());
    UpdateUI();
}

void TFrameWatchList::ActionDeleteWatchItemExecute()
{
    TTableCursor &watchList = WatchListCursor();
    // Nothing is deleted, and nothing is asked, when the cursor is inactive or empty.
    if (!watchList.Active() || watchList.IsEmpty())
        return;
    const QString name = watchList.FieldByName(QStringLiteral("STOCK_NAME")).AsString();
    if (Messages().MessageDlg(QStringLiteral("Confirm that you want to delete Watch Item: ") + name, TMsgDlgType::Warning,
                              mbYes | mbCancel) != mrYes)
        return;
    // Deletes the cursor's current row, which is the one whose name was shown in the question.
    watchList.Delete();
    UpdateUI();
}

void TFrameWatchList::ActionReportsExecute()
{
    if (FContext.ShowReports)
        FContext.ShowReports(3);
}

void TFrameWatchList::ActionUpdateWatchPricesExecute()
{
    TQuoteGrabberBase *book = FContext.WatchListGrabber;
    // A second run is refused while one is going.
    if (!book || FRunning)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetRunning(true);
    // The guard ends the running state and restores the cursor on every way out, including an
    // exception from the update.
    const auto restore = qScopeGuard([this] {
        SetRunning(false);
        QApplication::restoreOverrideCursor();
    });
    TTargetCrossings crossings;
    // A stopped run writes nothing: the figures wait in the book for the next write.
    if (book->UpdatePrices())
        WritePrices(false, &crossings);
    if (FContext.TargetsReached)
        FContext.TargetsReached(crossings);
}

void TFrameWatchList::WritePrices(bool PricesOnly, TPriceWriteObserver *AObserver)
{
    // Add and Delete are off while the list is being written. The guard's UpdateUI sets them from
    // the list's state again afterwards, even if the write throws.
    ActionAddWatchItem->setEnabled(false);
    ActionDeleteWatchItem->setEnabled(false);
    const auto enable = qScopeGuard([this] { UpdateUI(); });
    // Expects a watch-list book in the context; both callers in this file check for one first.
    WriteQuotesToWatchList(*FContext.WatchListGrabber, PricesOnly, AObserver);
}

void TFrameWatchList::ActionUpdateWatchItemPriceExecute()
{
    TQuoteGrabberBase *book = FContext.WatchListGrabber;
    TTableCursor &watchList = WatchListCursor();
    if (!book || FRunning || !watchList.Active() || watchList.IsEmpty())
        return;
    SetRunning(true);
    const auto restore = qScopeGuard([this] { SetRunning(false); });
    watchList.CheckBrowseMode();
    TTargetCrossings crossings;
    // The row's state is taken before the single-price update and compared with it after. Only
    // targets crossed by this one update are reported.
    crossings.BeforeWrite(watchList);
    book->UpdatePrice();
    crossings.AfterWrite(watchList);
    if (FContext.TargetsReached)
        FContext.TargetsReached(crossings);
}

void TFrameWatchList::ShowWatchQuotePage()
{
    TTableCursor &watchList = WatchListCursor();
    if (PageControlWatchYahoo->currentWidget() != TabSheetWatchYahoo || !watchList.Active() || watchList.IsEmpty())
        return;
    const QString symbol = watchList.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    // The same symbol as last time loads nothing, so a page the user has moved away from stays as
    // it is.
    if (symbol == FWatchGraphSymbol)
        return;
    FWatchGraphSymbol = symbol;
    // The address is the quote-page prefix followed by the symbol; it is shown in the edit box and
    // loaded from there.
    EditWatchURL->setText(TQuoteGrabberBase::QuotePagePrefix() + symbol);
    WebBrowserWatchList->load(QUrl(EditWatchURL->text()));
}

void TFrameWatchList::ButtonWatchNavigateClick()
{
    // fromUserInput also accepts an address typed without a scheme.
    WebBrowserWatchList->load(QUrl::fromUserInput(EditWatchURL->text().trimmed()));
}

void TFrameWatchList::StopWebView()
{
    WebBrowserWatchList->stop();
}

bool TFrameWatchList::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Delete in a list grid deletes the item, after the question (a cell being edited has the keys).
    if ((AWatched == DBGrid6 || AWatched == DBGrid1) && AEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        if (ActionDeleteWatchItem->isEnabled())
            ActionDeleteWatchItem->trigger();
        // Delete is always consumed, even while the action is disabled, so the grid itself never
        // acts on the key.
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
