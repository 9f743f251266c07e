/*
 * Tests the cursor scope guards against a database seeded once, in initTestCase, with one
 * portfolio and three positions (A 10, B 0, C 5) that every test shares. Each test runs twice
 * through ExitKinds: Leave runs its body in a scope that ends either normally or by a thrown
 * Exception. The checks after Leave then show what the guards put back. Because the module and its
 * cursors carry over from one test to the next, each test first sets the filter and open state it
 * needs.
 */
#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/CursorGuards.h"
#include <QtTest>

// The scope guards over the cursors: each puts back what it changed, on a normal exit and when an
// error leaves the scope, and a failure while putting back never hides the error on its way.
class TestCursorGuards : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Points into FDb's module, so it is valid only while FDb lives; cleanupTestCase resets FDb.
    TDataModulePortfolo *M = nullptr;

    QString Symbol() { return M->Positions().FieldByName("SYMBOL_").AsString(); }
    // Runs ABody inside a scope that ends normally or, with AThrow, by an error.
    template <class F>
    static void Leave(bool AThrow, F ABody)
    {
        // Only Exception is caught, so the guards' destructors run during unwinding before the
        // catch; any other exception type escapes and fails the test.
        try {
            ABody();
            if (AThrow)
                throw Exception(QStringLiteral("leaving"));
        } catch (const Exception &) {
        }
    }

    // Shared data function: every test that uses it runs once per row, so each guard is checked on
    // both kinds of exit.
    static void ExitKinds()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("normal exit") << false;
        QTest::newRow("error leaves") << true;
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        M = &FDb->Module();
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'Main', 'GBP')");
        // B has quantity 0, so the filter QUANTITY<>0 set later leaves two rows, A and C.
        for (const char *row : { "'A', 10", "'B', 0", "'C', 5" })
            FDb->Exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY) VALUES (1, %1)").arg(QLatin1String(row)));
        FDb->OpenAll();
    }
    void cleanupTestCase() { FDb.reset(); }

    void filterRowAndControlsComeBack_data() { ExitKinds(); }
    void filterRowAndControlsComeBack()
    {
        QFETCH(bool, throws);
        TTableCursor &p = M->Positions();
        // The filter is changed while the cursor is closed and takes effect when it opens again.
        p.Close();
        p.SetFilter("QUANTITY<>0");
        p.SetFiltered(true);
        p.Open();
        // C is the current row that TCurrentRowKept must return to after p.First moves to A.
        QVERIFY(p.Locate("SYMBOL_", "C"));
        Leave(throws, [&] {
            // Destruction runs in reverse order: the filter is restored first, then row C is found
            // again under it, and controls come back last. C passes QUANTITY<>0, so it can still
            // be found.
            TControlsDisabled quiet{ &p, M->FDTablePORTFOLIOS };
            TCurrentRowKept row(p, "SYMBOL_");
            TCursorFiltered all(p, QString());
            // An empty filter shows all three rows, B included.
            QCOMPARE(p.RecordCount(), 3);
            QVERIFY(p.ControlsDisabled() && M->FDTablePORTFOLIOS->ControlsDisabled());
            p.First();
        });
        QCOMPARE(p.Filter(), QStringLiteral("QUANTITY<>0"));
        QVERIFY(p.Filtered());
        QCOMPARE(p.RecordCount(), 2);
        QCOMPARE(Symbol(), QStringLiteral("C"));
        QVERIFY(!p.ControlsDisabled() && !M->FDTablePORTFOLIOS->ControlsDisabled());
    }

    void lookUpCursorClosedAgain_data() { ExitKinds(); }
    void lookUpCursorClosedAgain()
    {
        QFETCH(bool, throws);
        TTableCursor &all = *M->FDTableALLPOSITIONS;
        // Closed before the guard so that WasOpen is false and the guard must close it again.
        all.Close();
        Leave(throws, [&] {
            TCursorOpened opened(all);
            QVERIFY(!opened.WasOpen() && all.Active());
        });
        QVERIFY(!all.Active());
        // Positions was opened by OpenAll; a guard over an already open cursor must leave it open.
        QVERIFY(M->Positions().Active());
        Leave(throws, [&] { TCursorOpened opened(M->Positions()); });
        QVERIFY(M->Positions().Active());
    }

    void unpostedEditIsCancelled_data() { ExitKinds(); }
    void unpostedEditIsCancelled()
    {
        QFETCH(bool, throws);
        TTableCursor &p = M->Positions();
        p.Close();
        // Clearing STOCK_NAME makes the later IsNull check show that the edit was dropped.
        FDb->Exec("UPDATE POSITIONS SET STOCK_NAME = NULL");
        // Drops the filter the earlier test left on the shared cursor, so A can be located.
        p.SetFiltered(false);
        p.SetFilter(QString());
        p.Open();
        QVERIFY(p.Locate("SYMBOL_", "A"));
        Leave(throws, [&] {
            TPostOrCancel row(p);
            p.Edit();
            p.FieldByName("STOCK_NAME").SetAsString("half-written");
        });
        // On both exits the guard cancelled the unposted edit and left the cursor browsing.
        QCOMPARE(p.State(), TDataSetState::Browse);
        QVERIFY(p.FieldByName("STOCK_NAME").IsNull());
        // A posted row stays; an edit begun before the guard is not the guard's to drop.
        Leave(throws, [&] {
            TPostOrCancel row(p);
            p.Edit();
            p.FieldByName("STOCK_NAME").SetAsString("posted");
            p.Post();
        });
        // Read straight from the database, which shows that the post reached it.
        QCOMPARE(FDb->Scalar("SELECT STOCK_NAME FROM POSITIONS WHERE SYMBOL_ = 'A'").toString(), QStringLiteral("posted"));
        p.Edit();
        Leave(throws, [&] { TPostOrCancel row(p); });
        QCOMPARE(p.State(), TDataSetState::Edit);
        // Puts the shared cursor back in Browse for whatever runs next.
        p.Cancel();
    }

    void failedUndoNeverHidesTheErrorOnItsWay_data() { ExitKinds(); }
    void failedUndoNeverHidesTheErrorOnItsWay()
    {
        QFETCH(bool, throws);
        // A guard whose undo step throws; noexcept(false) lets that error leave the destructor.
        // During unwinding, Undo must keep the error in, or the language would call
        // std::terminate.
        struct TFailingUndo : TScopeUndo
        {
            ~TFailingUndo() noexcept(false)
            {
                Undo([] { throw Exception(QStringLiteral("undo failed")); });
            }
        };
        QString reported;
        try {
            TFailingUndo guard;
            if (throws)
                throw Exception(QStringLiteral("own error"));
        } catch (const Exception &e) {
            reported = e.Message();
        }
        // On a normal exit the undo's failure is what the caller sees. When an error is already
        // leaving the scope, that error arrives unchanged.
        QCOMPARE(reported, throws ? QStringLiteral("own error") : QStringLiteral("undo failed"));
    }
};

QTEST_MAIN(TestCursorGuards)
#include "tst_cursorguards.moc"
