#include "MainFormOptions.h"
#include "MainForm.h"
#include "ui/help/HelpDlg.h"
#include "ui/options/OptionsDlg.h"

TFormOptions *CreateFormOptions(TFormKivoPorfolioMain &AForm)
{
    auto *options = new TFormOptions(&AForm);
    options->OnGetLocalCurrencyCode = [&AForm] { return AForm.LocalCurrencyCode(); };
    options->OnApplyLocalCurrencyCode = [&AForm](const QString &ACode) { AForm.ApplyLocalCurrencyCode(ACode); };
    options->OnShowCurrencyHelp = [&AForm] { AForm.ShowHelpPage(TFormHelp::HelpPage(QStringLiteral("currency.html"))); };
    return options;
}
