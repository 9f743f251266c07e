#include "CashFrame.h"
#include "ui/store/CursorModel.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QAction *CashAction(QWidget *AOwner, const char *AName, const QString &ACaption, QStyle::StandardPixmap AIcon)
{
    auto *action = new QAction(AOwner->style()->standardIcon(AIcon), ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    action->setToolTip(ACaption);
    action->setProperty("category", QStringLiteral("Cash"));
    action->setEnabled(false);
    return action;
}
} // namespace

TFrameCash::TFrameCash(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameCash"));

    ActionAddDividend = CashAction(this, "ActionAddDividend", QStringLiteral("Add Dividend"), QStyle::SP_DialogYesButton);
    ActionAddReceiptPayment = CashAction(this, "ActionAddReceiptPayment", QStringLiteral("Receipt Payment"),
                                         QStyle::SP_FileDialogContentsView);
    ActionDeleteCash = CashAction(this, "ActionDeleteCash", QStringLiteral("Delete Receipt/Payment"), QStyle::SP_TrashIcon);
    ActionPrintCashReport = CashAction(this, "ActionPrintCashReport", QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView);
    ActionRecalculateCashBalances = CashAction(this, "ActionRecalculateCashBalances", QStringLiteral("Re-calculate Balances"),
                                               QStyle::SP_BrowserReload);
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
    DBGridPortfolios = new QTableView(PanelTop);
    DBGridPortfolios->setObjectName(QStringLiteral("DBGridPortfolios"));
    DBGridPortfolios->setFixedWidth(240);
    DBGridPortfolios->horizontalHeader()->hide();
    DBGridPortfolios->verticalHeader()->hide();
    DBGridPortfolios->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridPortfolios->setSelectionMode(QAbstractItemView::SingleSelection);
    top->addWidget(DBGridPortfolios);
    ToolBarCash = new QToolBar(PanelTop);
    ToolBarCash->setObjectName(QStringLiteral("ToolBarCash"));
    ToolBarCash->setIconSize(QSize(64, 64));
    ToolBarCash->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction *a : { ActionAddDividend, ActionAddReceiptPayment, ActionDeleteCash, ActionPrintCashReport,
                        ActionRecalculateCashBalances }) {
        ToolBarCash->addAction(a);
        if (auto *button = qobject_cast<QToolButton *>(ToolBarCash->widgetForAction(a)))
            button->setFixedSize(141, 85);
    }
    // The report button opens the export dialog on its "Cash" page.
    if (QWidget *report = ToolBarCash->widgetForAction(ActionPrintCashReport))
        report->setProperty("tag", 2);
    top->addWidget(ToolBarCash, 1);
    layout->addWidget(PanelTop);

    DBGridCash = new QTableView(this);
    DBGridCash->setObjectName(QStringLiteral("DBGridCash"));
    // Left-aligned, 681 wide where there is room; narrower windows still fit.
    DBGridCash->setMaximumWidth(681);
    DBGridCash->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    DBGridCash->verticalHeader()->hide();
    DBGridCash->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCash->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridCash->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PopupMenuCash = new QMenu(this);
    PopupMenuCash->setObjectName(QStringLiteral("PopupMenuCash"));
    PopupMenuCash->addAction(ActionDeleteCash);
    PopupMenuCash->addAction(ActionRecalculateCashBalances);
    DBGridCash->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridCash, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenuCash->popup(DBGridCash->viewport()->mapToGlobal(APos)); });
    auto *cashRow = new QHBoxLayout;
    cashRow->addWidget(DBGridCash, 1);
    cashRow->addStretch(0);
    layout->addLayout(cashRow, 1);
}

void TFrameCash::InitialiseFrame(QAbstractItemDelegate *ACellPainter)
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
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
        for (TCursorModel *m : { FPortfoliosModel, FCashModel }) {
            QTableView *view = m == FPortfoliosModel ? DBGridPortfolios : DBGridCash;
            for (int c = 0; c < m->Columns().size(); ++c)
                if (m->Columns()[c].Width > 0)
                    view->setColumnWidth(c, m->Columns()[c].Width);
        }
    }
    if (ACellPainter)
        DBGridCash->setItemDelegate(ACellPainter);
}

void TFrameCash::SetCommands(const TCashCommands &ACommands)
{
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
    TabShow();
}

void TFrameCash::TabShow()
{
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
        const int index = APageControl->indexOf(ATabSheetCash);
        if (index >= 0)
            APageControl->setTabVisible(index, AOn);
    }
    if (AActionAdjustCashBalance)
        AActionAdjustCashBalance->setVisible(!AOn);
}
