#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/ScriptRunner.h"
#include <QtTest>

class TestScriptRunner : public QObject
{
    Q_OBJECT
private slots:
    void splitsOnTerminators()
    {
        const QStringList statements = TSqlScript::SplitStatements({
            "SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;",
            "CREATE GENERATOR G;",
            "SET TERM ^;",
            "CREATE TRIGGER T FOR X ACTIVE BEFORE INSERT POSITION 0 AS begin new.ID = gen_id(G, 1); end ^",
            "SET TERM ;^",
            "INSERT INTO Y VALUES ('a;b'); /* c; */ COMMIT;" });
        QCOMPARE(statements.size(), 5);
        QCOMPARE(statements[2], QStringLiteral("CREATE TRIGGER T FOR X ACTIVE BEFORE INSERT POSITION 0 AS begin new.ID = gen_id(G, 1); end"));
        QCOMPARE(statements[3], QStringLiteral("INSERT INTO Y VALUES ('a;b')"));
        QCOMPARE(statements[4], QStringLiteral("COMMIT"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TSqlScript::SplitStatements({ "SELECT 1 FROM RDB$DATABASE" }));
    }

    void runsAndRollsBack()
    {
        TTestDatabase db;
        TSqlScript &script = *db.Module().FDScript1;
        script.ExecuteAll({ "SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;",
                            "CREATE GENERATOR TEST_GEN;", "SET GENERATOR TEST_GEN TO 9;", "COMMIT;" });
        QCOMPARE(db.Scalar("SELECT GEN_ID(TEST_GEN, 1) FROM RDB$DATABASE").toInt(), 10);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
            script.ExecuteAll({ "SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;",
                                "INSERT INTO EXCHANGES (YAHOO) VALUES ('ZZ');", "INSERT INTO NO_SUCH_TABLE VALUES (1);",
                                "COMMIT;" }));
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM EXCHANGES WHERE YAHOO = 'ZZ'").toInt(), 0);
        QVERIFY(!db.Module().FDConnection1->InTransaction());
    }
};

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
