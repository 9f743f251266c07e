#include "MainWindowSetUp.h"
#include "accounting/CurrencyRules.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/base/UiHelpers.h"

std::unique_ptr<TFormKivoPorfolioMain> NewMainWindow(TDataModulePortfolo &AModule)
{
    auto form = std::make_unique<TFormKivoPorfolioMain>(AModule);
    InstallCurrencyConversions(form->QuoteGrabber->CurrencyConverter());
    SetMainFormWidget(form.get());
    return form;
}
