#include "AccountingCommands.h"
#include "MainForm.h"
#include "ui/base/UiHelpers.h"
#include "ui/accounting/AddCashDlg.h"
#include "ui/accounting/AddTransactionDlg.h"
#include "ui/accounting/AdjustCashDlg.h"
#include "accounting/CurrencyRules.h"
#include "ui/accounting/DeleteCashDlg.h"
#include "ui/accounting/DeletePositionDlg.h"
#include "ui/accounting/PositionPropertiesDlg.h"
#include "accounting/TransactionPosting.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabberBase.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "options/ViewFilter.h"
#include "accounting/PositionRules.h"
#include <QAction>
#include <QPointer>

namespace {

QString PortfolioCurrency()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    return p.Active() && !p.IsEmpty() ? p.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString() : QString();
}

bool HasPosition()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePOSITIONS;
    return p.Active() && !p.IsEmpty();
}

void ActionAddTransactionExecute(TFormKivoPorfolioMain *AForm)
{
    // The user's view filter comes back whatever happens.
    struct TRestoreFilter
    {
        TFormKivoPorfolioMain *Form;
        ~TRestoreFilter()
        {
            try {
                SetPositionFilter(Form->Preferences().ViewFilter);
            } catch (...) {
            }
        }
    } restore{ AForm };
    SetPositionFilter(0);
    QPointer<TFormEnterTransaction> dialog = new TFormEnterTransaction(AForm);
    dialog->QuoteGrabber = AForm->QuoteGrabber;
    dialog->CapitalGainMethod = AForm->Preferences().CapitalGainMethod;
    const int result = ModalResultOf(dialog->exec());
    delete dialog;
    if (result != mrOk)
        return;
    if (AForm->QuoteGrabber && HasPosition())
        AForm->QuoteGrabber->ReadQuoteFromDataSet(PortfolioCurrency());
    AForm->UpdateTotals();
}

void ActionPositionPropertiesExecute(TFormKivoPorfolioMain *AForm)
{
    if (!HasPosition())
        return;
    // A changed symbol gets a fresh quote record.
    if (AForm->QuoteGrabber)
        AForm->QuoteGrabber->QuoteRemove(AForm->QuoteGrabber->ReadQuoteFromDataSet(PortfolioCurrency()));
    QPointer<TFormPositionProperties> dialog = new TFormPositionProperties(AForm);
    dialog->UpdateTotals = [AForm] { AForm->UpdateTotals(); };
    dialog->exec();
    delete dialog;
    if (AForm->QuoteGrabber && HasPosition())
        AForm->QuoteGrabber->ReadQuoteFromDataSet(PortfolioCurrency());
}

void Bind(TFormKivoPorfolioMain *AForm, QAction *AAction, const std::function<void()> &AHandler)
{
    QObject::connect(AAction, &QAction::triggered, AForm, [AHandler] { RunCommand(AHandler); });
    AForm->SetCommandAvailable(AAction, true);
}

} // namespace

void BindAccountingCommands(TFormKivoPorfolioMain *AForm)
{
    Bind(AForm, AForm->ActionAddTransaction, [AForm] { ActionAddTransactionExecute(AForm); });
    Bind(AForm, AForm->ActionDeleteTransaction, [] { DeleteTransaction(); });
    Bind(AForm, AForm->ActionRecalculateTransafctionTotals, [] { RecalculatePositionTransactionTotals(*DataModulePortfolo); });
    Bind(AForm, AForm->ActionAdjustCashBalance, [] {
        // The balances are recalculated whatever the dialog did; a failed recalculation is
        // reported like any other, unless it follows a failure already on its way.
        try {
            ShowFormModal<TFormAdjustCash>();
        } catch (...) {
            try {
                RecalculateCashBalances(*DataModulePortfolo);
            } catch (...) {
            }
            throw;
        }
        RecalculateCashBalances(*DataModulePortfolo);
    });
    Bind(AForm, AForm->ActionPositionProperties, [AForm] { ActionPositionPropertiesExecute(AForm); });
    Bind(AForm, AForm->ActionDeletePosition, [AForm] {
        if (ShowFormModal<TFormDeletePosition>() == mrOk)
            AForm->UpdateTotals();
    });
}

TCashCommands AccountingCashCommands(TFormKivoPorfolioMain *AForm)
{
    auto showCash = [AForm](int APage) {
        TFormEnterCash *dialog = FormEnterCash(AForm);
        dialog->ViewFilter = [AForm] { return AForm->Preferences().ViewFilter; };
        dialog->ShowPage(APage);
    };
    TCashCommands commands;
    commands.AddDividend = [showCash] { showCash(0); };
    commands.AddReceiptPayment = [showCash] { showCash(1); };
    commands.DeleteCash = [] { return ShowFormModal<TFormDeleteCash>(); };
    commands.RecalculateCashBalances = [] { RecalculateCashBalances(*DataModulePortfolo); };
    return commands;
}

void InstallCurrencyConversions(TCurrencyConverter *AConverter)
{
    QPointer<TCurrencyConverter> converter = AConverter;
    TCurrencyConversions conversions;
    conversions.ToPortfolioCurrency = [converter](const QString &ABase, const QString &ACode, TMoney AValue) {
        return converter ? converter->ToPortfolioCurrency(ABase, ACode, AValue) : PenceConvertValue(ACode, AValue);
    };
    conversions.ToCurrencyPrice = [converter](const QString &ABase, const QString &ACode, TMoney AValue) {
        return converter ? converter->ToCurrencyPrice(ABase, ACode, AValue)
                         : (IsPenceCurrency(ACode) ? AValue * 100.0 : AValue);
    };
    SetCurrencyConversions(conversions);
}
