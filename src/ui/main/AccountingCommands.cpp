#include "AccountingCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "accounting/PositionRules.h"
#include "accounting/TransactionPosting.h"
#include "marketdata/QuoteGrabberBase.h"
#include "options/Preferences.h"
#include "options/ViewFilter.h"
#include "store/DataModule.h"
#include "ui/accounting/AddCashDlg.h"
#include "ui/accounting/AddTransactionDlg.h"
#include "ui/accounting/AdjustCashDlg.h"
#include "ui/accounting/DeleteCashDlg.h"
#include "ui/accounting/DeletePositionDlg.h"
#include "ui/accounting/PositionPropertiesDlg.h"
#include "ui/base/UiHelpers.h"
#include <QAction>
#include <QPointer>

namespace {

QString PortfolioCurrency(TDataModulePortfolo &AModule)
{
    TTableCursor &p = *AModule.FDTablePORTFOLIOS;
    return p.Active() && !p.IsEmpty() ? p.FieldByName(ColumnNames::CURRENCY_CODE).AsString() : QString();
}

bool HasPosition(TDataModulePortfolo &AModule)
{
    TTableCursor &p = *AModule.FDTablePOSITIONS;
    return p.Active() && !p.IsEmpty();
}

void ActionAddTransactionExecute(const TMainContext &AContext)
{
    // Every position can take a transaction; the user's view filter comes back whatever happens.
    TAllPositionsGuard allPositions;
    QPointer<TFormEnterTransaction> dialog = new TFormEnterTransaction(AContext.Window);
    dialog->QuoteGrabber = AContext.QuoteBook;
    dialog->CapitalGainMethod = Preferences().CapitalGainMethod;
    const int result = ModalResultOf(dialog->exec());
    delete dialog;
    if (result != mrOk)
        return;
    TDataModulePortfolo &m = *AContext.DataModule;
    if (HasPosition(m))
        AContext.QuoteBook->ReadQuoteFromDataSet(PortfolioCurrency(m));
    AContext.UpdateTotals();
}

void ActionPositionPropertiesExecute(const TMainContext &AContext)
{
    TDataModulePortfolo &m = *AContext.DataModule;
    if (!HasPosition(m))
        return;
    // A changed symbol gets a fresh quote record.
    TQuoteGrabberBase *book = AContext.QuoteBook;
    book->QuoteRemove(book->ReadQuoteFromDataSet(PortfolioCurrency(m)));
    QPointer<TFormPositionProperties> dialog = new TFormPositionProperties(AContext.Window);
    dialog->UpdateTotals = AContext.UpdateTotals;
    dialog->exec();
    delete dialog;
    if (HasPosition(m))
        book->ReadQuoteFromDataSet(PortfolioCurrency(m));
}

} // namespace

void BindAccountingCommands(const TMainContext &AContext)
{
    const TMainActions &a = *AContext.Actions;
    TDataModulePortfolo *m = AContext.DataModule;
    QObject *owner = AContext.Window;
    BindCommand(a.ActionAddTransaction, owner, [AContext] { ActionAddTransactionExecute(AContext); });
    BindCommand(a.ActionDeleteTransaction, owner, [] { DeleteTransaction(); });
    BindCommand(a.ActionRecalculateTransafctionTotals, owner, [m] { RecalculatePositionTransactionTotals(*m); });
    BindCommand(a.ActionAdjustCashBalance, owner, [m] {
        // The balances are recalculated whatever the dialog did; a failed recalculation is
        // reported like any other, unless it follows a failure already on its way.
        const TAtScopeEnd recalculate([m] { RecalculateCashBalances(*m); });
        ShowFormModal<TFormAdjustCash>();
    });
    BindCommand(a.ActionPositionProperties, owner, [AContext] { ActionPositionPropertiesExecute(AContext); });
    BindCommand(a.ActionDeletePosition, owner, [AContext] {
        if (ShowFormModal<TFormDeletePosition>() == mrOk)
            AContext.UpdateTotals();
    });
}

TCashCommands AccountingCashCommands(const TMainContext &AContext)
{
    auto showCash = [AContext](int APage) {
        TFormEnterCash *dialog = FormEnterCash(AContext.Window);
        dialog->ViewFilter = [] { return Preferences().ViewFilter; };
        dialog->ShowPage(APage);
    };
    TDataModulePortfolo *m = AContext.DataModule;
    TCashCommands commands;
    commands.AddDividend = [showCash] { showCash(0); };
    commands.AddReceiptPayment = [showCash] { showCash(1); };
    commands.DeleteCash = [] { return ShowFormModal<TFormDeleteCash>(); };
    commands.RecalculateCashBalances = [m] { RecalculateCashBalances(*m); };
    return commands;
}
