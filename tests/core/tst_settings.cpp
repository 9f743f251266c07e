#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/Settings.h"
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    int Rows() { return FDb->Scalar("SELECT COUNT(*) FROM SYSTEM_SETTINGS").toInt(); }

private slots:
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->Module().FDTableSETTINGS->Open();
    }
    void cleanup() { FDb.reset(); }

    void readsDefaultsWithoutWriting()
    {
        QCOMPARE(ReadSetting("FormMain", "Nothing", "dflt"), QStringLiteral("dflt"));
        QCOMPARE(ReadSettingInt("Settings", "AfterPageLoadInterval", 1500), 1500);
        QCOMPARE(ReadSettingBool("Settings", "CheckUpdates", true), true);
        QCOMPARE(Rows(), 0);
    }

    void writesOneRowPerItem()
    {
        WriteSettingInt("FormMain", "Top", 10);
        WriteSettingInt("FormMain", "Top", -5);
        QCOMPARE(Rows(), 1);
        QCOMPARE(ReadSettingInt("FormMain", "Top", 0), -5);
        QCOMPARE(FDb->Scalar("SELECT USER_ID || '/' || COMPONENT || '/' || SETTING FROM SYSTEM_SETTINGS").toString(),
                 QStringLiteral("Default/Default/-5"));
        WriteSettingBool("FormMain", "Maximized", false);
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE ITEM = 'Maximized'").toString(), QStringLiteral("No"));
        // Names are compared exactly, letter case included.
        QCOMPARE(ReadSetting("formmain", "Top", "none"), QStringLiteral("none"));
    }

    void typedReads()
    {
        WriteSetting("Settings", "CheckUpdates", "yes");
        QCOMPARE(ReadSettingBool("Settings", "CheckUpdates", true), false);
        WriteSetting("Settings", "ViewFilter", "two");
        QVERIFY_THROWS_EXCEPTION(EConvertError, ReadSettingInt("Settings", "ViewFilter", 0));
        FDb->Exec("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM) VALUES ('Default', 'Default', 'S', 'Empty')");
        FDb->Module().FDTableSETTINGS->Refresh();
        QCOMPARE(ReadSetting("S", "Empty", "dflt"), QString());
    }

    void sections()
    {
        WriteSettingSection("NewsLinks", { "  Yahoo = finance.yahoo.com  ", "Bare", "=skipped", "", "Alpha=a=b" });
        QStringList names, lines;
        ReadSettingSection("NewsLinks", names, false);
        QCOMPARE(names, (QStringList{ "Alpha", "Bare", "Yahoo" }));
        ReadSettingSection("NewsLinks", lines, true);
        QCOMPARE(lines, (QStringList{ "Alpha=a=b", "Bare=", "Yahoo=finance.yahoo.com" }));
        // Rows of other users or components belong to the section too when clearing.
        FDb->Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Other', 'X', 'NewsLinks', 'Old', 'v')");
        FDb->Module().FDTableSETTINGS->Refresh();
        WriteSettingSection("NewsLinks", { "One=1" });
        QCOMPARE(Rows(), 1);
        // Clearing a section made of the table's last rows removes all of them.
        WriteSetting("AAA", "first", "1");
        ClearSettingSection("NewsLinks");
        QCOMPARE(Rows(), 1);
    }

    void failedLineIsReportedAndSkipped()
    {
        TScriptedMessages messages;
        FDb->Module().FDScript1->ExecuteAll({ "CREATE EXCEPTION REFUSED 'refused';", "SET TERM ^;",
            "CREATE TRIGGER REFUSE_BAD FOR SYSTEM_SETTINGS BEFORE INSERT AS BEGIN "
            "IF (NEW.ITEM = 'Bad') THEN EXCEPTION REFUSED; END^", "SET TERM ;^" });
        WriteSettingSection("S", { "First=1", " Bad = 2 ", "Next=3" });
        QCOMPARE(messages.Shown, QStringList{ "Problem saving setting S Bad 2" });
        QStringList lines;
        ReadSettingSection("S", lines, true);
        QCOMPARE(lines, (QStringList{ "First=1", "Next=3" }));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, WriteSetting("S", "Bad", "x"));
    }

    void closedCursorFails()
    {
        FDb->Module().FDTableSETTINGS->Close();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadSetting("A", "B", "C"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, WriteSetting("A", "B", "C"));
    }

    void serviceAddresses()
    {
        QCOMPARE(ServiceAddress("RatesHost"), QStringLiteral("https://api.frankfurter.dev/v1"));
        WriteSetting("Services", "RatesHost", "http://127.0.0.1:8080/");
        QCOMPARE(ServiceAddress("RatesHost"), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(ServiceAddress("MakerSite"), QString());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
