/*
 * Builds the cash tab. A top strip holds the portfolio grid and a toolbar with five cash actions,
 * and the cash rows grid fills the space below. The actions start disabled and stay that way until
 * SetCommands supplies their operations. Each Execute handler runs the stored operation through
 * RunCommand. InitialiseFrame binds both grids to the data module's shared PORTFOLIOS and CASH
 * cursors, so the cash grid shows the rows of whichever portfolio that cursor is on.
 * ApplyDetailedCashView decides whether the tab is shown at all, or the simple adjust-cash command
 * instead.
 */
#include "CashFrame.h"
#include "ui/store/CursorModel.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "ui/base/DataGrid.h"
#include "ui/base/Icons.h"
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Makes a toolbar action in the "Cash" category with a bundled icon. It starts disabled, and only
// SetCommands enables it.
QAction *CashAction(QWidget *AOwner, const char *AName, const QString &ACaption, const char *AIcon, const char *AShortcut = nullptr)
{
    auto *action = new QAction(BundledIcon(QLatin1String(AIcon)), ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    // The tooltip drops the mnemonic markers, so "Add &Dividend" shows as "Add Dividend".
    action->setToolTip(QString(ACaption).remove(QLatin1Char('&')));
    action->setProperty("category", QStringLiteral("Cash"));
    if (AShortcut)
        action->setShortcut(QKeySequence(QLatin1String(AShortcut)));
    action->setEnabled(false);
    return action;
}
} // namespace

TFrameCash::TFrameCash(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameCash"));

    ActionAddDividend = CashAction(this, "ActionAddDividend", QStringLiteral("Add &Dividend"), "add-dividend", "Ctrl+D");
    ActionAddReceiptPayment = CashAction(this, "ActionAddReceiptPayment", QStringLiteral("&Receipt Payment"), "receipt-payment",
                                         "Ctrl+Shift+R");
    ActionDeleteCash = CashAction(this, "ActionDeleteCash", QStringLiteral("De&lete Receipt/Payment"), "delete-cash");
    ActionPrintCashReport = CashAction(this, "ActionPrintCashReport", QStringLiteral("Report"), "reports");
    ActionRecalculateCashBalances = CashAction(this, "ActionRecalculateCashBalances", QStringLiteral("Re-&calculate Balances"),
                                               "recalculate-balances");
    connect(ActionAddDividend, &QAction::triggered, this, &TFrameCash::ActionAddDividendExecute);
    connect(ActionAddReceiptPayment, &QAction::triggered, this, &TFrameCash::ActionAddReceiptPaymentExecute);
    connect(ActionDeleteCash, &QAction::triggered, this, &TFrameCash::ActionDeleteCashExecute);
    connect(ActionPrintCashReport, &QAction::triggered, this, &TFrameCash::ActionPrintCashReportExecute);
    connect(ActionRecalculateCashBalances, &QAction::triggered, this, &TFrameCash::ActionRecalculateCashBalancesExecute);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(89);
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    DBGridPortfolios = NewDataGrid(QStringLiteral("DBGridPortfolios"), PanelTop);
    DBGridPortfolios->setFixedWidth(240);
    DBGridPortfolios->horizontalHeader()->hide();
    top->addWidget(DBGridPortfolios);
    ToolBarCash = new QToolBar(PanelTop);
    ToolBarCash->setObjectName(QStringLiteral("ToolBarCash"));
    ToolBarCash->setIconSize(QSize(64, 64));
    ToolBarCash->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction *a : { ActionAddDividend, ActionAddReceiptPayment, ActionDeleteCash, ActionPrintCashReport,
                        ActionRecalculateCashBalances }) {
        ToolBarCash->addAction(a);
        // At least the designed size, wider where a caption needs it.
        if (QWidget *button = ToolBarCash->widgetForAction(a))
            button->setMinimumSize(141, 85);
    }
    // The report button opens the export dialog on its "Cash" page.
    if (QWidget *report = ToolBarCash->widgetForAction(ActionPrintCashReport))
        report->setProperty("tag", 2);
    top->addWidget(ToolBarCash, 1);
    layout->addWidget(PanelTop);

    DBGridCash = NewDataGrid(QStringLiteral("DBGridCash"), this);
    // The cash rows are read-only here; they change only through the commands.
    DBGridCash->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PopupMenuCash = new QMenu(this);
    PopupMenuCash->setObjectName(QStringLiteral("PopupMenuCash"));
    PopupMenuCash->addAction(ActionDeleteCash);
    PopupMenuCash->addAction(ActionRecalculateCashBalances);
    DBGridCash->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested gives a position in viewport coordinates, so it is mapped from
    // the viewport, not the grid, to place the menu at the click.
    connect(DBGridCash, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenuCash->popup(DBGridCash->viewport()->mapToGlobal(APos)); });
    layout->addWidget(DBGridCash, 1);
}

void TFrameCash::InitialiseFrame(QAbstractItemDelegate *ACellPainter)
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
    // The models are created on the first call only; later calls just replace the cell painter.
    if (!FPortfoliosModel) {
        FPortfoliosModel = new TCursorModel(dm.FDTablePORTFOLIOS,
                                            { TGridColumn(QStringLiteral("PORTFOLIO_NAME"), QString(), 100, false),
                                              TGridColumn(QStringLiteral("CASH"), QString(), 80, true) },
                                            this);
        FPortfoliosModel->BindView(DBGridPortfolios);
        FCashModel = new TCursorModel(dm.FDTableCASH,
                                      { TGridColumn(QStringLiteral("DATE_"), QStringLiteral("Date")),
                                        TGridColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Descripion"), 272),
                                        TGridColumn(QStringLiteral("RECEIPT"), QStringLiteral("Received")),
                                        TGridColumn(QStringLiteral("PAYMENT"), QStringLiteral("Payment")),
                                        TGridColumn(QStringLiteral("BALANCE"), QStringLiteral("Balance")) },
                                      this);
        FCashModel->BindView(DBGridCash);
        // The list of portfolios is as wide as its names; the descriptions take the cash grid's room.
        TGridColumnSizer::Of(DBGridPortfolios)->SetFitGridWidth(240, 400);
        TGridColumnSizer::Of(DBGridCash)->SetStretchColumn(1);
    }
    // A null painter leaves the grid's current delegate in place.
    if (ACellPainter)
        DBGridCash->setItemDelegate(ACellPainter);
}

void TFrameCash::SetCommands(const TCashCommands &ACommands)
{
    // An action is enabled only if its operation is set, so SetCommands with an empty
    // TCashCommands disables all five.
    FCommands = ACommands;
    ActionAddDividend->setEnabled(bool(FCommands.AddDividend));
    ActionAddReceiptPayment->setEnabled(bool(FCommands.AddReceiptPayment));
    ActionDeleteCash->setEnabled(bool(FCommands.DeleteCash));
    ActionPrintCashReport->setEnabled(bool(FCommands.PrintCashReport));
    ActionRecalculateCashBalances->setEnabled(bool(FCommands.RecalculateCashBalances));
}

void TFrameCash::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Unlike the dialog, this handles every show event, spontaneous ones included, so restoring
    // the window also jumps to the last cash row.
    TabShow();
}

void TFrameCash::TabShow()
{
    // Before the data module exists or the cash table is opened, there is no row to move to.
    TTableCursor *cash = DataModulePortfolo ? DataModulePortfolo->FDTableCASH : nullptr;
    if (cash && cash->Active())
        RunCommand([cash] { cash->Last(); });
}

void TFrameCash::ActionAddDividendExecute()
{
    if (FCommands.AddDividend)
        RunCommand(FCommands.AddDividend);
}

void TFrameCash::ActionAddReceiptPaymentExecute()
{
    if (FCommands.AddReceiptPayment)
        RunCommand(FCommands.AddReceiptPayment);
}

void TFrameCash::ActionDeleteCashExecute()
{
    if (!FCommands.DeleteCash)
        return;
    int result = mrCancel;
    // Balances are recalculated only when the delete ran without an error and its dialog returned
    // mrOk; a cancel leaves them untouched.
    if (RunCommand([&] { result = FCommands.DeleteCash(); }) && result == mrOk)
        ActionRecalculateCashBalancesExecute();
}

void TFrameCash::ActionPrintCashReportExecute()
{
    if (FCommands.PrintCashReport)
        RunCommand([this] { FCommands.PrintCashReport(2); });
}

void TFrameCash::ActionRecalculateCashBalancesExecute()
{
    if (FCommands.RecalculateCashBalances)
        RunCommand(FCommands.RecalculateCashBalances);
}

void ApplyDetailedCashView(bool AOn, QTabWidget *APageControl, QWidget *ATabSheetCash, QAction *AActionAdjustCashBalance)
{
    if (APageControl && ATabSheetCash) {
        // indexOf gives -1 for a sheet that is not in this page control, and then no tab is
        // changed.
        const int index = APageControl->indexOf(ATabSheetCash);
        if (index >= 0)
            APageControl->setTabVisible(index, AOn);
    }
    // The adjust command is the inverse of the tab, so exactly one way of changing cash is
    // visible.
    if (AActionAdjustCashBalance)
        AActionAdjustCashBalance->setVisible(!AOn);
}
