/*
 * Tests the start-up routines: the data folder derived from the program folder, the default local
 * currency for each locale, and UpgradeDatabase on a Firebird database. The upgrade tests first
 * build a current database through TTestDatabase, reshape it to an older layout with SQL and close
 * its connection. They then call UpgradeDatabase and read the result back through the system
 * tables and the module's cursors. TScriptedMessages collects any messages shown during the call,
 * so each row can check how many appeared.
 */
#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/StartUp.h"
#include <QSqlQuery>
#include <QtTest>

class TestStartUp : public QObject
{
    Q_OBJECT

    static const inline QStringList KFollowerIndexes = { "IX_POSITIONS_PORTFOLIO", "IX_TRANSACTIONS_POSITION",
                                                         "IX_DIVIDENDS_POSITION", "IX_CASH_PORTFOLIO" };

    // Reshapes a fresh database to the older schema: positions without ID, trigger, generator and
    // key on ID; portfolios with PRICES_AS_PENCE and without the local columns; no indexes on the
    // follower links.
    static void MakeOlderShape(TTestDatabase &ADb, bool AOldKey, bool AWithPence)
    {
        // Both tables are dropped so that the upgrade has to create them; the test then compares
        // them column by column with SchemaFields.
        ADb.Exec("DROP TABLE PRICE_UPDATES");
        ADb.Exec("DROP TABLE EXCHANGE_RATES");
        for (const QString &index : KFollowerIndexes)
            ADb.Exec("DROP INDEX " + index);
        // The trigger and the primary key both refer to ID, so they are dropped before the ID
        // column itself.
        ADb.Exec("DROP TRIGGER POSITIONS_ID");
        ADb.Exec("ALTER TABLE POSITIONS DROP CONSTRAINT PK_POSITIONS");
        ADb.Exec("ALTER TABLE POSITIONS DROP ID");
        ADb.Exec("DROP GENERATOR POSITIONS_GEN");
        // With AOldKey the composite key on (PORTFOLIO_ID, SYMBOL_) is put back; without it
        // POSITIONS has no primary key at all, and both shapes must upgrade the same way.
        if (AOldKey)
            ADb.Exec("ALTER TABLE POSITIONS ADD CONSTRAINT PK_POSITIONS PRIMARY KEY (PORTFOLIO_ID, SYMBOL_)");
        ADb.Exec("ALTER TABLE PORTFOLIOS DROP LOCAL_COST, DROP LOCAL_GAIN, DROP LOCAL_MKT_VALUE, "
                 "DROP LOCAL_REALISED_GAIN, DROP LOCAL_CASH");
        // Without AWithPence the column is absent, so the upgrade's portfolios script fails when
        // it drops the column; the third data row relies on this.
        if (AWithPence)
            ADb.Exec("ALTER TABLE PORTFOLIOS ADD PRICES_AS_PENCE SMALLINT");
        ADb.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'One', 'GBP')");
        ADb.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (2, 'Two', 'USD')");
        // Rows are inserted out of key order, with portfolio 2's AAA first, so the expected
        // numbering BBB=1, ZZZ=2, AAA=3 shows that IDs follow (PORTFOLIO_ID, SYMBOL_) and not
        // insertion order.
        ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME) VALUES (2, 'AAA', 'third')");
        ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME) VALUES (1, 'ZZZ', 'second')");
        ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME) VALUES (1, 'BBB', 'first')");
        // The upgrade is then called with the connection closed, as in the other two upgrade
        // tests.
        ADb.Module().FDConnection1->Close();
    }

    // Counts the RDB$RELATION_FIELDS rows for the table and column, giving 1 when the column
    // exists and 0 when it does not; names go into the SQL text as given, so callers pass them in
    // upper case, as the system tables store them.
    static int ColumnCount(TTestDatabase &ADb, const char *ATable, const char *AColumn)
    {
        return ADb.Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                         "AND RDB$FIELD_NAME = '%2'").arg(QLatin1String(ATable), QLatin1String(AColumn))).toInt();
    }

private slots:
    // The rows expect a trailing separator to be ensured, the last eight characters dropped and
    // data/ appended: /opt/kivo/bin/ loses ivo/bin/ to leave /opt/k, hence /opt/kdata/.
    void dataFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("data");
        QTest::newRow("release folder") << "/home/u/Portfolio/release" << "/home/u/Portfolio/data/";
        QTest::newRow("trailing separator") << "/home/u/Portfolio/release/" << "/home/u/Portfolio/data/";
        QTest::newRow("short name loses eight characters anyway") << "/opt/kivo/bin" << "/opt/kdata/";
    }
    void dataFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, data);
        QCOMPARE(DataFolderOf(program), data);
    }

    // Each row pins the code returned for one language and country, including the pairs that get
    // USD or EUR, so any change to the mapping must change the matching row.
    void defaultLocalCurrency_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("currency");
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << "CNY";
        QTest::newRow("zh_HK") << QLocale(QLocale::Chinese, QLocale::HongKong) << "HKD";
        QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << "USD";
        QTest::newRow("da_DK") << QLocale(QLocale::Danish, QLocale::Denmark) << "EUR";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "EUR";
        QTest::newRow("de_AT") << QLocale(QLocale::German, QLocale::Austria) << "EUR";
        QTest::newRow("de_LU") << QLocale(QLocale::German, QLocale::Luxembourg) << "EUR";
        QTest::newRow("de_CH") << QLocale(QLocale::German, QLocale::Switzerland) << "USD";
        QTest::newRow("el_GR") << QLocale(QLocale::Greek, QLocale::Greece) << "EUR";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "GBP";
        QTest::newRow("en_AU") << QLocale(QLocale::English, QLocale::Australia) << "AUD";
        QTest::newRow("en_CA") << QLocale(QLocale::English, QLocale::Canada) << "CAD";
        QTest::newRow("en_NZ") << QLocale(QLocale::English, QLocale::NewZealand) << "NZD";
        QTest::newRow("en_IE") << QLocale(QLocale::English, QLocale::Ireland) << "EUR";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "USD";
        QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << "EUR";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "EUR";
        QTest::newRow("fr_BE") << QLocale(QLocale::French, QLocale::Belgium) << "EUR";
        QTest::newRow("fr_LU") << QLocale(QLocale::French, QLocale::Luxembourg) << "EUR";
        QTest::newRow("fr_CA") << QLocale(QLocale::French, QLocale::Canada) << "CAD";
        QTest::newRow("fr_CH") << QLocale(QLocale::French, QLocale::Switzerland) << "USD";
        QTest::newRow("it_IT") << QLocale(QLocale::Italian, QLocale::Italy) << "EUR";
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "JPY";
        QTest::newRow("nl_BE") << QLocale(QLocale::Dutch, QLocale::Belgium) << "EUR";
        QTest::newRow("nl_NL") << QLocale(QLocale::Dutch, QLocale::Netherlands) << "USD";
        QTest::newRow("pt_PT") << QLocale(QLocale::Portuguese, QLocale::Portugal) << "EUR";
        QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "EUR";
        QTest::newRow("sk_SK") << QLocale(QLocale::Slovak, QLocale::Slovakia) << "EUR";
        QTest::newRow("sl_SI") << QLocale(QLocale::Slovenian, QLocale::Slovenia) << "EUR";
        QTest::newRow("es_ES") << QLocale(QLocale::Spanish, QLocale::Spain) << "USD";
    }
    void defaultLocalCurrency()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, currency);
        QCOMPARE(DefaultLocalCurrency(locale), currency);
    }

    // Columns: whether the older shape keeps the composite key, whether it has PRICES_AS_PENCE,
    // and how many messages the upgrade should show.
    void upgradesOlderDatabase_data()
    {
        QTest::addColumn<bool>("oldKey");
        QTest::addColumn<bool>("withPence");
        QTest::addColumn<int>("messages");
        QTest::newRow("key on portfolio and symbol") << true << true << 0;
        QTest::newRow("no key") << false << true << 0;
        // The portfolios script fails (no PRICES_AS_PENCE to drop): shown, and the positions
        // upgrade still runs.
        QTest::newRow("failing portfolios script") << false << false << 1;
    }
    void upgradesOlderDatabase()
    {
        QFETCH(bool, oldKey);
        QFETCH(bool, withPence);
        QFETCH(int, messages);
        TScriptedMessages shown;
        TTestDatabase db;
        MakeOlderShape(db, oldKey, withPence);

        // UpgradeDatabase still returns true in the failing-script row; there the failure appears
        // only as one shown message.
        QVERIFY(UpgradeDatabase());
        QCOMPARE(shown.Shown.size(), messages);
        // The upgrade must leave the connection closed.
        QVERIFY(!db.Module().FDConnection1->Connected());

        // The portfolio columns are checked only when no message was shown, because in the failing
        // row the portfolios script did not complete.
        if (!messages) {
            QCOMPARE(ColumnCount(db, "PORTFOLIOS", "PRICES_AS_PENCE"), 0);
            for (const char *c : { "LOCAL_MKT_VALUE", "LOCAL_COST", "LOCAL_GAIN", "LOCAL_REALISED_GAIN", "LOCAL_CASH" })
                QCOMPARE(ColumnCount(db, "PORTFOLIOS", c), 1);
        }
        // IDs in (PORTFOLIO_ID, SYMBOL_) order, ID first, not null, the key on ID.
        QCOMPARE(db.Scalar("SELECT LIST(SYMBOL_ || '=' || ID, ',') FROM "
                           "(SELECT SYMBOL_, ID FROM POSITIONS ORDER BY ID)").toString(),
                 QStringLiteral("BBB=1,ZZZ=2,AAA=3"));
        // Position 0 means that ID is the table's first column.
        QCOMPARE(db.Scalar("SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'POSITIONS' "
                           "AND RDB$FIELD_NAME = 'ID'").toInt(), 0);
        // A null flag of 1 marks the column NOT NULL.
        QCOMPARE(db.Scalar("SELECT RDB$NULL_FLAG FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'POSITIONS' "
                           "AND RDB$FIELD_NAME = 'ID'").toInt(), 1);
        // Joins the PK_POSITIONS constraint to the segments of its index; the segment read back
        // must name ID.
        QCOMPARE(db.Scalar("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
                           "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_NAME = 'PK_POSITIONS'").toString(),
                 QStringLiteral("ID"));
        // GEN_ID with a step of 0 reads the generator without advancing it: 4 with IDs 1 to 3
        // stored, so the trigger's next step gives 5, as checked at the end.
        QCOMPARE(db.Scalar("SELECT GEN_ID(POSITIONS_GEN, 0) FROM RDB$DATABASE").toInt(), 4);
        // The tables this edition added exist as a new database has them.
        for (const char *t : { "PRICE_UPDATES", "EXCHANGE_RATES" }) {
            // Stored and defined columns are compared in order, by name, kind and required flag.
            const TFieldDefs &stored = db.Module().FDConnection1->TableColumns(QString::fromLatin1(t));
            const TFieldDefs &defined = SchemaFields(QString::fromLatin1(t));
            QCOMPARE(stored.size(), defined.size());
            for (int i = 0; i < stored.size(); ++i) {
                QCOMPARE(stored[i].Name, defined[i].Name);
                QVERIFY(stored[i].Kind == defined[i].Kind && stored[i].Required == defined[i].Required);
            }
        }
        // Counts the four follower indexes by name; every one of them must exist again.
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('" + KFollowerIndexes.join("', '") + "')").toInt(),
                 KFollowerIndexes.size());

        // The next position stored gets 5, through the trigger.
        db.OpenAll();
        // The cursors are reopened because the upgrade left the connection closed; the row is
        // posted without an ID so that the trigger fills it in.
        TTableCursor &positions = *db.Module().FDTablePOSITIONS;
        positions.Append();
        positions.FieldByName("PORTFOLIO_ID").SetAsInteger(1);
        positions.FieldByName("SYMBOL_").SetAsString("NEW");
        positions.Post();
        QCOMPARE(positions.FieldByName("ID").AsInteger(), 5);
    }

    // A database already at the current shape shows no messages, and its unchanged generator value
    // shows that the positions were not renumbered.
    void currentDatabaseIsLeftAlone()
    {
        TScriptedMessages shown;
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (1, 'One')");
        db.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_) VALUES (1, 'AAA')");
        const int generator = db.Scalar("SELECT GEN_ID(POSITIONS_GEN, 0) FROM RDB$DATABASE").toInt();
        db.Module().FDConnection1->Close();
        QVERIFY(UpgradeDatabase());
        QVERIFY(shown.Shown.isEmpty());
        QCOMPARE(db.Scalar("SELECT GEN_ID(POSITIONS_GEN, 0) FROM RDB$DATABASE").toInt(), generator);
    }

    // With the file deleted, UpgradeDatabase throws EDatabaseError instead of creating an empty
    // database; the final check proves that no file appeared.
    void missingDatabaseFailsAtFirstOpening()
    {
        TScriptedMessages shown;
        TTestDatabase db;
        db.Module().FDConnection1->Close();
        QFile::remove(db.DatabasePath());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpgradeDatabase());
        QVERIFY(!QFile::exists(db.DatabasePath()));   // never created
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
