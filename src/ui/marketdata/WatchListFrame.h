#pragma once
#include <QWidget>
#include <functional>

class QAbstractItemDelegate;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QWebEngineView;
class TCursorModel;
class TDBMemo;
class TFormAddURL;
class TQuoteGrabberBase;
class TPriceWriteObserver;
class TResearchLinkCommands;
class TTargetCrossings;

// What the watch-list view is given by the window that shows it.
struct TWatchListContext
{
    TQuoteGrabberBase *WatchListGrabber = nullptr;    // the watch-list book, bound to the watch-list cursor
    QAbstractItemDelegate *CellPainter = nullptr;     // paints the grids' cells (not owned)
    TFormAddURL *LinkDialog = nullptr;                // the shared link dialog
    std::function<void(int)> ShowReports;             // the reports dialog on a page; Reports stays off without it
    std::function<void(const TTargetCrossings &)> TargetsReached;   // after every price write
    QList<QAction *> RunConflicts;                    // commands off while the watch list's prices update
};

// The watch list: securities followed without holding them, their targets, prices, notes and
// research links, and the quote page of the current item.
class TFrameWatchList : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameWatchList(const TWatchListContext &AContext, QWidget *AParent = nullptr);

    QTabWidget *PageControlWatchYahoo;
    QWidget *TabSheetWatchList;
    QToolBar *ToolBarWatchList;
    QSplitter *SplitterWatchList;
    QTableView *DBGrid6;
    QWidget *PanelInfo;
    QToolBar *ToolBarWatchURLs;
    QTableView *DBGrid10;
    TDBMemo *DBMemoWatchMemo;
    QWidget *TabSheetWatchYahoo;
    QTableView *DBGrid1;
    QLineEdit *EditWatchURL;
    QPushButton *ButtonWatchNavigate;
    QWebEngineView *WebBrowserWatchList;
    QMenu *PopupMenuWatchList;
    QMenu *PopupMenuWatchURLs;

    QAction *ActionAddWatchItem;
    QAction *ActionDeleteWatchItem;
    QAction *ActionReports;
    QAction *ActionUpdateWatchPrices;
    QAction *ActionUpdateWatchItemPrice;
    QAction *ActionWatchURLAdd;
    QAction *ActionWatchURLEdit;
    QAction *ActionWatchURLDelete;
    QAction *ActionWatchURLOpen;

    // Binds the grids to the watch list and its links, opens both, sizes the panel from the settings.
    void InitialiseFrame();
    // The window closes: the panel's height is kept when the user moved the splitter.
    void DoCloseQuery();
    // Commands that need an item follow whether the list has one.
    void UpdateUI();
    // The watch-list write-back; AObserver (may be null) sees every row written.
    void WritePrices(bool PricesOnly, TPriceWriteObserver *AObserver = nullptr);
    // The current item's quote page on the "Yahoo" page, when that page shows and the item changed.
    void ShowWatchQuotePage();
    // The tab is being left: the web view stops loading.
    void StopWebView();
    // After the database was reopened (a restore): the links follow the watch list again.
    void ReopenCursors();
    // Commands that must wait while another price update runs (the portfolio's).
    void SetRunConflicts(const QList<QAction *> &AActions) { FContext.RunConflicts = AActions; }

    void ActionAddWatchItemExecute();
    void ActionDeleteWatchItemExecute();
    void ActionReportsExecute();
    void ActionUpdateWatchPricesExecute();
    void ActionUpdateWatchItemPriceExecute();
    void ButtonWatchNavigateClick();

    bool Splitter4Moved() const { return FSplitter4Moved; }
    QString WatchGraphSymbol() const { return FWatchGraphSymbol; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetRunning(bool ARunning);

    TWatchListContext FContext;
    TCursorModel *FListModel = nullptr;
    TCursorModel *FQuoteModel = nullptr;
    TCursorModel *FLinksModel = nullptr;
    TResearchLinkCommands *FLinkCommands = nullptr;
    bool FSplitter4Moved = false;
    bool FRunning = false;
    QString FWatchGraphSymbol;
};
