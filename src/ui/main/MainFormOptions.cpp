#include "MainFormOptions.h"
#include "MainForm.h"
#include "ui/options/OptionsDlg.h"

TFormOptions *CreateFormOptions(TFormKivoPorfolioMain &AForm)
{
    auto *options = new TFormOptions(&AForm);
    options->OnGetLocalCurrencyCode = [&AForm] { return AForm.LocalCurrencyCode(); };
    options->OnApplyLocalCurrencyCode = [&AForm](const QString &ACode) { AForm.ApplyLocalCurrencyCode(ACode); };
    return options;
}
