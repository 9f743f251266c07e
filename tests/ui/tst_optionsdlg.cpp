#include "TestDatabase.h"
#include "options/Preferences.h"
#include "base/Errors.h"
#include "store/Settings.h"
#include "ui/options/OptionsDlg.h"
#include "ui/base/RadioGroup.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QSpinBox>
#include <QtTest>

namespace {
// Every settings row as "SECTION/ITEM=SETTING", in key order.
QStringList SettingsRows(TTestDatabase &ADb)
{
    QSqlQuery q(ADb.Module().FDConnection1->Db());
    q.exec(QStringLiteral("SELECT SECTION, ITEM, SETTING FROM SYSTEM_SETTINGS ORDER BY SECTION, ITEM"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('=') + q.value(2).toString();
    return rows;
}

QStringList DefaultNewsRows()
{
    QStringList rows;
    for (const QString &line : DefaultNewsLinks())
        rows << QStringLiteral("NewsLinks/") + line;
    rows.sort();
    return rows;
}

void ClickItem(TRadioGroup *AGroup, int AIndex)
{
    AGroup->findChild<QRadioButton *>(QStringLiteral("RadioButton%1").arg(AIndex))->click();
}
} // namespace

class TestOptionsDlg : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Preferences() = TPreferences();
    }

    void firstShowStoresTheDefaultNewsLinksEvenWhenCancelled()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.show();
        QVERIFY(dlg.FNewsLinksChanged);
        QCOMPARE(dlg.NewsLinkLines(), DefaultNewsLinks());
        // Five publishers in their order, each stored as a bare host name.
        QStringList names;
        for (const QString &line : DefaultNewsLinks()) {
            const QString host = line.section(QLatin1Char('='), 1);
            QVERIFY2(!host.isEmpty() && !host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char(':')), qPrintable(line));
            names << line.section(QLatin1Char('='), 0, 0);
        }
        QCOMPARE(names, QStringList({ "Yahoo", "Bloomberg", "MoneyCentral", "Wall Street Journal", "Financial Times" }));
        QVERIFY(!dlg.findChild<QPushButton *>("ButtonApply")->isEnabled());
        dlg.findChild<QPushButton *>("ButtonCancel")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(SettingsRows(db), DefaultNewsRows());

        // A second showing finds the section and leaves it alone.
        TFormOptions again;
        again.show();
        QVERIFY(!again.FNewsLinksChanged);
        QVERIFY(messages.Shown.isEmpty());
    }

    void applyStoresExactlyTheChoices()
    {
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (1, 'P')");
        db.OpenAll();
        TScriptedMessages messages;
        QStringList applied;
        TFormOptions dlg;
        dlg.OnGetLocalCurrencyCode = [] { return QStringLiteral("USD"); };
        dlg.OnApplyLocalCurrencyCode = [&](const QString &ACode) { applied << ACode; };
        dlg.show();
        QCOMPARE(dlg.ComboBoxDefaultCurrency->currentText(), QStringLiteral("USD"));
        QCOMPARE(dlg.ComboBoxPositionIndex->currentText(), QStringLiteral("TIDM ticker"));
        QCOMPARE(dlg.ComboBoxDefaultCurrency->count(), 149);

        ClickItem(dlg.RadioGroupFilter, 1);
        dlg.CheckBoxCheckUpdates->click();
        QVERIFY(dlg.CheckBoxTargetAlerts->isChecked());   // on unless turned off
        dlg.CheckBoxTargetAlerts->click();
        dlg.ComboBoxDefaultCurrency->setCurrentText(QStringLiteral("EUR"));
        ClickItem(dlg.RadioGroupCGCalc, 2);
        dlg.ComboBoxPositionIndex->setCurrentIndex(1);
        QCOMPARE(dlg.SpinEditStalePriceDays->value(), 7);
        dlg.SpinEditStalePriceDays->setValue(14);
        QVERIFY(dlg.ButtonApply->isEnabled());
        // Nothing is stored before Apply.
        QCOMPARE(SettingsRows(db), DefaultNewsRows());
        QCOMPARE(Preferences().ViewFilter, 0);

        dlg.ButtonApply->click();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(applied, QStringList{ QStringLiteral("EUR") });
        QStringList expected = DefaultNewsRows();
        expected << "Data/POSITIONSIndexFields=PORTFOLIO_ID;STOCK_NAME;ID"
                 << "Settings/CheckUpdates=No" << "Settings/LocalCurrencyCode=EUR"
                 << "Settings/RadioGroupCGCalc=2" << "Settings/StalePriceDays=14" << "Settings/TargetAlerts=No"
                 << "Settings/ViewFilter=1";
        expected.sort();
        QCOMPARE(SettingsRows(db), expected);
        QCOMPARE(db.Module().FDTablePOSITIONS->Filter(), QStringLiteral("QUANTITY<>0"));
        QCOMPARE(Preferences().ViewFilter, 1);
        QCOMPARE(Preferences().CapitalGainMethod, 2);
        QCOMPARE(Preferences().StalePriceDays, 14);
        QCOMPARE(Preferences().CheckUpdates, false);
        // The order is stored for the next start, not applied now.
        QCOMPARE(db.Module().FDTablePOSITIONS->IndexFieldNames(), QStringLiteral("PORTFOLIO_ID;SYMBOL_;ID"));

        // Shown again, the dialog reads back what was stored.
        dlg.show();
        QCOMPARE(dlg.ComboBoxPositionIndex->currentText(), QStringLiteral("Stock Name"));
        QCOMPARE(dlg.RadioGroupFilter->ItemIndex(), 1);
        QVERIFY(!dlg.CheckBoxTargetAlerts->isChecked());
        QVERIFY(!dlg.FNewsLinksChanged);
    }

    void cancelKeepsStoredAndInMemoryChoices()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.SetCGCalc(3);   // as start-up does for a first guess of GBP
        dlg.show();
        const QStringList before = SettingsRows(db);
        QCOMPARE(dlg.RadioGroupCGCalc->ItemIndex(), 3);
        ClickItem(dlg.RadioGroupCGCalc, 0);
        ClickItem(dlg.RadioGroupFilter, 2);
        dlg.ValueListEditorNewsLinks->item(0, 1)->setText("elsewhere.example");
        dlg.ButtonCancel->click();
        QCOMPARE(SettingsRows(db), before);
        QCOMPARE(Preferences().CapitalGainMethod, 3);
        QCOMPARE(Preferences().ViewFilter, 0);
        // The controls other code reads show the choices in force again.
        QCOMPARE(dlg.RadioGroupCGCalc->ItemIndex(), 3);
        QCOMPARE(dlg.RadioGroupFilter->ItemIndex(), 0);
    }

    void onlyTheCapitalGainMethodChanged()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.show();
        dlg.ButtonCancel->click();
        dlg.show();
        QVERIFY(!dlg.ButtonApply->isEnabled());
        ClickItem(dlg.RadioGroupCGCalc, 1);
        QVERIFY(dlg.ButtonApply->isEnabled());
        dlg.ButtonApply->click();
        QCOMPARE(db.Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = 'Settings' AND ITEM = 'RadioGroupCGCalc'").toString(),
                 QStringLiteral("1"));
    }

    void newsLinkAddressLosesItsScheme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("https with path") << "Reuters" << "https://www.reuters.com/markets" << "www.reuters.com/markets";
        QTest::newRow("http") << "Example" << "http://news.example.org" << "news.example.org";
        QTest::newRow("no scheme") << "Plain" << "plain.example.com/x" << "plain.example.com/x";
        QTest::newRow("first scheme only") << "Odd" << "a://b://c" << "b://c";
        QTest::newRow("blanks trimmed") << " Spaced " << " https://spaced.example " << "spaced.example";
    }

    void newsLinkAddressLosesItsScheme()
    {
        QFETCH(QString, name);
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.show();
        dlg.ButtonCancel->click();
        dlg.show();
        QVERIFY(!dlg.FNewsLinksChanged);
        dlg.ButtonAddNewsLink->click();
        const int row = dlg.ValueListEditorNewsLinks->rowCount() - 1;
        dlg.ValueListEditorNewsLinks->item(row, 0)->setText(name);
        dlg.ValueListEditorNewsLinks->item(row, 1)->setText(entered);
        QVERIFY(dlg.FNewsLinksChanged);
        dlg.ButtonApply->click();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(db.Scalar(QStringLiteral("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = 'NewsLinks' AND ITEM = '%1'")
                               .arg(name.trimmed())).toString(), stored);
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM SYSTEM_SETTINGS WHERE SECTION = 'NewsLinks'").toInt(), 6);
    }

    void newsLinkRowsDeletedAndNamesUnique()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.show();
        // A second "Yahoo" is refused and the row keeps its name.
        dlg.ValueListEditorNewsLinks->item(1, 0)->setText(QStringLiteral("yahoo"));
        QCOMPARE(dlg.ValueListEditorNewsLinks->item(1, 0)->text(), QStringLiteral("Bloomberg"));
        QCOMPARE(messages.Shown.size(), 1);
        dlg.ValueListEditorNewsLinks->setCurrentCell(0, 0);
        dlg.ButtonDeleteNewsLink->click();
        dlg.ButtonApply->click();
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM SYSTEM_SETTINGS WHERE SECTION = 'NewsLinks'").toInt(), 4);
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM SYSTEM_SETTINGS WHERE ITEM = 'Yahoo'").toInt(), 0);
    }

    void failedCurrencyChangeStopsApply()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormOptions dlg;
        dlg.OnApplyLocalCurrencyCode = [](const QString &) { throw Exception(QStringLiteral("No rates for EUR")); };
        dlg.show();
        ClickItem(dlg.RadioGroupFilter, 3);
        ClickItem(dlg.RadioGroupCGCalc, 1);
        dlg.ButtonApply->click();
        QCOMPARE(messages.Shown, QStringList{ QStringLiteral("No rates for EUR") });
        QCOMPARE(dlg.result(), 0);   // still open
        QCOMPARE(ReadSettingInt("Settings", "ViewFilter", -1), 3);
        QCOMPARE(ReadSettingInt("Settings", "RadioGroupCGCalc", -1), -1);
        QCOMPARE(Preferences().CapitalGainMethod, 0);
    }
};

QTEST_MAIN(TestOptionsDlg)
#include "tst_optionsdlg.moc"
