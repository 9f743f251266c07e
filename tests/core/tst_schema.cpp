#include "TestDatabase.h"
#include <QtTest>
#include <unistd.h>

// The database that scripts/create-database makes has exactly the tables, columns, generators,
// trigger and key the program defines.
class TestSchema : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;

private slots:
    void initTestCase() { FDb = std::make_unique<TTestDatabase>(); }
    void cleanupTestCase() { FDb.reset(); }

    void columns_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *t : { "SYSTEM_SETTINGS", "EXCHANGES", "PORTFOLIOS", "POSITIONS", "TRANSACTIONS", "DIVIDENDS",
                               "CASH", "WATCH_LIST", "URLS", "PRICE_UPDATES", "EXCHANGE_RATES" })
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void columns()
    {
        QFETCH(QString, table);
        const TFieldDefs &stored = FDb->Module().FDConnection1->TableColumns(table);
        const TFieldDefs &defined = SchemaFields(table);
        QCOMPARE(stored.size(), defined.size());
        for (int i = 0; i < stored.size(); ++i) {
            const TFieldDef &s = stored[i], &d = defined[i];
            QCOMPARE(s.Name, d.Name);
            QVERIFY2(s.Kind == d.Kind, qPrintable(s.Name));
            QVERIFY2(s.Required == d.Required, qPrintable(s.Name));
            if (d.Kind == TFieldKind::String || d.Kind == TFieldKind::FixedChar)
                QCOMPARE(s.Size, d.Size);
            // The database keeps five decimals of a position's quantity; the cursors declare their own.
            if (d.Kind == TFieldKind::Decimal && !(table == "POSITIONS" && s.Name == "QUANTITY"))
                QCOMPARE(s.Scale, d.Scale);
        }
    }

    void objects()
    {
        for (const char *g : { "PORTFOLIOS_GEN", "POSITIONS_GEN", "TRANSACTIONS_GEN", "DIVIDENDS_GEN", "CASH_GEN" })
            QCOMPARE(FDb->Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'").arg(g)).toInt(), 1);
        QCOMPARE(FDb->Scalar("SELECT TRIM(RDB$RELATION_NAME) || ':' || RDB$TRIGGER_TYPE || ':' || RDB$TRIGGER_SEQUENCE "
                             "FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'POSITIONS_ID'").toString(),
                 QStringLiteral("POSITIONS:1:0"));   // before insert, position 0
        QCOMPARE(FDb->Scalar("SELECT TRIM(RDB$RELATION_NAME) || ':' || TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                             "WHERE RDB$CONSTRAINT_NAME = 'PK_POSITIONS'").toString(),
                 QStringLiteral("POSITIONS:PRIMARY KEY"));
        QCOMPARE(FDb->Scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").toString(), QStringLiteral("UTF8"));
        // A kill during a page write larger than a memory page once tore a page and corrupted the file.
        QVERIFY(FDb->Scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").toInt() <= sysconf(_SC_PAGESIZE));
        QVERIFY(FDb->Scalar("SELECT COUNT(*) FROM EXCHANGES").toInt() >= 20);
        QCOMPARE(FDb->Scalar("SELECT TRADINGVIEW FROM EXCHANGES WHERE YAHOO = 'L'").toString(), QStringLiteral("LSE"));
    }

    void refusesToOverwrite()
    {
        QString output;
        QVERIFY(!TTestDatabase::CreateDatabase(FDb->Folder(), &output));
        QVERIFY(output.contains("already exists"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
