#include "MainWindowSetUp.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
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

void UseStandInServices(TTestDatabase &ADb, TFakeHttpServer &ARates, const QString &ANowhere)
{
    ARates.SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25}})"));
    const QList<QPair<QString, QString>> rows{ { "Services/RatesHost", ARates.BaseUrl() },
                                               { "Services/IndexPageBase", ANowhere },
                                               { "Services/QuotePageBase", ANowhere },
                                               { "Settings/LocalCurrencyCode", "GBP" } };
    for (const auto &row : rows)
        ADb.Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) "
                                "VALUES ('Default', 'Default', '%1', '%2', '%3')")
                     .arg(row.first.section('/', 0, 0), row.first.section('/', 1), row.second));
}
