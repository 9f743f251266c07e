#pragma once
#include <QWidget>
#include <functional>

class QAbstractItemDelegate;
class QAction;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;
class TCursorModel;

// What the cash commands run; a command without its operation stays disabled.
struct TCashCommands
{
    std::function<void()> AddDividend;          // cash entry dialog, dividends page, non-modal
    std::function<void()> AddReceiptPayment;    // cash entry dialog, other cash page, non-modal
    std::function<int()> DeleteCash;            // delete-cash dialog, modal; returns the modal result
    std::function<void(int)> PrintCashReport;   // export dialog on the page given
    std::function<void()> RecalculateCashBalances;
};

// The cash view: portfolios with their cash balance, the cash rows of the current portfolio and
// the cash commands.
class TFrameCash : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameCash(QWidget *AParent = nullptr);

    QWidget *PanelTop;
    QTableView *DBGridPortfolios;
    QToolBar *ToolBarCash;
    QTableView *DBGridCash;
    QMenu *PopupMenuCash;

    QAction *ActionAddDividend;
    QAction *ActionAddReceiptPayment;
    QAction *ActionDeleteCash;
    QAction *ActionPrintCashReport;
    QAction *ActionRecalculateCashBalances;

    // Binds the grids to the shared portfolios and cash cursors; ACellPainter (not owned, may be
    // null) paints the cash grid's cells.
    void InitialiseFrame(QAbstractItemDelegate *ACellPainter = nullptr);
    // Gives the commands their operations and enables those that have one.
    void SetCommands(const TCashCommands &ACommands);

    // The tab became active: the newest cash row comes into view.
    void TabShow();

    void ActionAddDividendExecute();
    void ActionAddReceiptPaymentExecute();
    void ActionDeleteCashExecute();
    void ActionPrintCashReportExecute();
    void ActionRecalculateCashBalancesExecute();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TCursorModel *FPortfoliosModel = nullptr;
    TCursorModel *FCashModel = nullptr;
    TCashCommands FCommands;
};

// The "Detailed Cash View" switch: the cash tab shows exactly when it is on, and the plain "Adjust
// Cash balance" command exactly when it is off.
void ApplyDetailedCashView(bool AOn, QTabWidget *APageControl, QWidget *ATabSheetCash, QAction *AActionAdjustCashBalance);
