/*
 * Builds main windows for tests the way the program assembles them, and writes settings rows
 * straight into the test database for the window to read at start-up. NewMainWindow installs
 * currency conversion on the window's own quote grabber and registers the window as the main form
 * widget. Show closes the module's connection before building the window and lets the caller
 * finish it before it is shown.
 */
#include "MainWindowSetUp.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "accounting/CurrencyRules.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/base/UiHelpers.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include <QApplication>

std::unique_ptr<TMainWindow> NewMainWindow(TDataModulePortfolo &AModule)
{
    auto form = std::make_unique<TMainWindow>(AModule);
    // Conversions are installed against this window's quote grabber's converter before the window
    // is registered and handed back, so the caller gets a window already wired.
    InstallCurrencyConversions(form->QuoteGrabber->CurrencyConverter());
    SetMainFormWidget(form.get());
    return form;
}

TPortfolioEditorCanceller::TPortfolioEditorCanceller()
{
    // While started, the timer fires every 10 ms. Each tick rejects the active modal widget only
    // when it is the portfolio editor, so other modal dialogs are left alone.
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [] {
        if (auto *editor = qobject_cast<TFormAddPortfolio *>(QApplication::activeModalWidget()))
            editor->reject();
    });
}

void TMainWindowTest::Setting(const QString &ASection, const QString &AItem, const QString &AValue)
{
    FDb->Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) "
                             "VALUES ('Default', 'Default', '%1', '%2', '%3')")
                  .arg(ASection, AItem, AValue));
}

QString TMainWindowTest::StoredSetting(const QString &ASection, const QString &AItem)
{
    // One query returns both the number of matching rows and the largest SETTING, joined by '|':
    // '0|' when nothing matches, '1|GBP' for one row holding GBP. COALESCE keeps the joined text
    // from becoming null when there are no rows.
    const QVariant v = FDb->Scalar(QStringLiteral("SELECT COUNT(*) || '|' || COALESCE(MAX(SETTING), '') FROM SYSTEM_SETTINGS "
                                                  "WHERE SECTION = '%1' AND ITEM = '%2'")
                                       .arg(ASection, AItem));
    const QStringList parts = v.toString().split(QLatin1Char('|'));
    return parts[0] == QLatin1String("0") ? QStringLiteral("<none>") : parts[1];
}

std::unique_ptr<TMainWindow> TMainWindowTest::Show(const std::function<void(TMainWindow &)> &ABeforeShow)
{
    // The connection is closed before the window is built, so the window starts from a closed
    // connection.
    FDb->Module().FDConnection1->Close();
    auto form = NewMainWindow(FDb->Module());
    if (ABeforeShow)
        ABeforeShow(*form);
    form->show();
    return form;
}

void UseStandInServices(TTestDatabase &ADb, TFakeHttpServer &ARates, const QString &ANowhere)
{
    // Only the GBP base is answered, which matches the local currency written below.
    ARates.SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25}})"));
    const QList<QPair<QString, QString>> rows{ { "Services/RatesHost", ARates.BaseUrl() },
                                               { "Services/IndexPageBase", ANowhere },
                                               { "Services/QuotePageBase", ANowhere },
                                               { "Settings/LocalCurrencyCode", "GBP" } };
    // Each key is split at its first '/' into SECTION and ITEM, e.g. 'Services/RatesHost' gives
    // 'Services' and 'RatesHost'.
    for (const auto &row : rows)
        ADb.Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) "
                                "VALUES ('Default', 'Default', '%1', '%2', '%3')")
                     .arg(row.first.section('/', 0, 0), row.first.section('/', 1), row.second));
}
