/*
 * Tests the table-cursor layer against an InterBase/Firebird database, reached through Qt's QIBASE
 * driver. Every test opens a fresh database and all the data module's cursors. Helpers append
 * portfolios and positions through the cursors themselves, so rows go through the same code as the
 * application. Positions follow the current portfolio, transactions follow the current position,
 * and links follow the current symbol. The tests cover keys set by generators and triggers, how
 * followers re-query, sort order, scales and widths, nulls, filters, pending edits when the cursor
 * moves, transaction rollback, and reads from a second connection.
 */
#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/Helpers.h"
#include "options/ViewFilter.h"
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// The cursor layer against a real embedded database.
class TestCursor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Set in init from the module of the newly created database, and dangling after cleanup resets
    // FDb.
    TDataModulePortfolo *M = nullptr;

    // The new portfolio also becomes current, so positions added after it belong to it. The
    // returned ID is read back after Post, because the database, not the cursor, assigns it.
    int AddPortfolio(const QString &AName, const QString &ACurrency = QStringLiteral("GBP"))
    {
        // The trigger-assigned ID is only known after Post, which is why the return value is read
        // here rather than set beforehand.
        TTableCursor &p = *M->FDTablePORTFOLIOS;
        p.Append();
        p.FieldByName("PORTFOLIO_NAME").SetAsString(AName);
        p.FieldByName("CURRENCY_CODE").SetAsString(ACurrency);
        p.Post();
        return p.FieldByName("ID").AsInteger();
    }
    // PORTFOLIO_ID is not set here; it comes from the current portfolio, because the positions
    // cursor follows it.
    void AddPosition(const QString &ASymbol, const QString &AName, double AQuantity, double ARealised = 0)
    {
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Append();
        p.FieldByName("SYMBOL_").SetAsString(ASymbol);
        p.FieldByName("STOCK_NAME").SetAsString(AName);
        p.FieldByName("QUANTITY").SetAsFloat(AQuantity);
        p.FieldByName("REALISED_GAIN").SetAsFloat(ARealised);
        p.Post();
    }
    // Reads rows by index instead of stepping through them, so the current row stays put; the
    // checks on the current row after a call rely on this.
    QStringList Symbols()
    {
        QStringList out;
        TTableCursor &p = *M->FDTablePOSITIONS;
        for (int r = 0; r < p.RecordCount(); ++r)
            out << p.RowValue(r, p.FieldIndex("SYMBOL_")).toString();
        return out;
    }

private slots:
    void init()
    {
        // A new database for every test, so generators, rows and filters never carry over.
        FDb = std::make_unique<TTestDatabase>();
        M = &FDb->Module();
        FDb->OpenAll();
    }
    void cleanup() { FDb.reset(); }

    void generatorAndTriggerKeys()
    {
        const int first = AddPortfolio("One");
        const int second = AddPortfolio("Two");
        QCOMPARE(second, first + 1);
        // The trigger's value wins over the one the insert carried.
        FDb->Exec("SET GENERATOR POSITIONS_GEN TO 41");
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Append();
        p.FieldByName("ID").SetAsInteger(7);
        p.FieldByName("SYMBOL_").SetAsString("ABC");
        p.Post();
        QCOMPARE(p.FieldByName("ID").AsInteger(), 42);
        // Filled from the second portfolio, the current one when the row was appended.
        QCOMPARE(p.FieldByName("PORTFOLIO_ID").AsInteger(), second);
        // Database defaults come back with the stored row.
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("QUANTITY").SetAsFloat(1);
        t.Post();
        QCOMPARE(t.FieldByName("ACTIVITY").AsString(), QStringLiteral("Purchase"));
        QVERIFY(t.FieldByName("ID").AsLargeInt() > 0);
        // Taken from the current position, because transactions follow it.
        QCOMPARE(t.FieldByName("SYMBOL_").AsString(), QStringLiteral("ABC"));
    }

    void masterDetailFollows()
    {
        const int a = AddPortfolio("A");
        AddPosition("AAA", "Alpha", 1);
        AddPosition("BBB", "Beta", 2);
        const int b = AddPortfolio("B");
        AddPosition("CCC", "Gamma", 3);
        // Adding portfolio B made it current, so only its own position shows.
        QCOMPARE(Symbols(), QStringList{ "CCC" });
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", a));
        QCOMPARE(Symbols(), (QStringList{ "AAA", "BBB" }));
        // Transactions follow the current position by (PORTFOLIO_ID, SYMBOL_).
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "BBB"));
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("DATE_").SetAsDate(QDate(2024, 5, 1));
        t.Post();
        t.Append();
        t.FieldByName("DATE_").SetAsDate(QDate(2023, 5, 1));
        t.Post();
        QCOMPARE(t.RecordCount(), 2);
        // Stored second but listed first, because the cursor orders by its index and not by
        // insertion.
        QCOMPARE(t.RowValue(0, t.FieldIndex("DATE_")).toDate(), QDate(2023, 5, 1));   // index order
        // AAA, the first position, has no transactions.
        M->FDTablePOSITIONS->First();
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", b));
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", a));
        M->FDTablePOSITIONS->Last();
        QCOMPARE(t.RecordCount(), 2);
        // A closed master leaves its followers empty; reopening re-queries them.
        M->FDTablePORTFOLIOS->Close();
        QCOMPARE(M->FDTablePOSITIONS->RecordCount(), 0);
        M->FDTablePORTFOLIOS->Open();
        QCOMPARE(Symbols(), (QStringList{ "AAA", "BBB" }));
    }

    // While the grandparent's controls are disabled, walking the positions must not reset the
    // transactions cursor. Enabling the controls again emits exactly one reset.
    void followersWaitWhileTheMasterWalks()
    {
        AddPortfolio("A");
        AddPosition("AAA", "a", 1);
        AddPosition("BBB", "b", 1);
        TTableCursor &pos = *M->FDTablePOSITIONS, &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("QUANTITY").SetAsFloat(5);
        t.Post();
        QSignalSpy resets(&t, &TTableCursor::RowsReset);
        M->FDTablePORTFOLIOS->DisableControls();
        // The loop ends at Eof with the last position, BBB, still current; the transaction was
        // posted while BBB was current.
        for (pos.First(); !pos.Eof(); pos.Next()) {
        }
        QCOMPARE(resets.count(), 0);
        M->FDTablePORTFOLIOS->EnableControls();
        QCOMPARE(resets.count(), 1);
        // Read on demand: the follower shows the current position's rows.
        QCOMPARE(t.RecordCount(), 1);
        pos.First();
        QCOMPARE(t.RecordCount(), 0);
        QCOMPARE(t.FieldByName("QUANTITY").IsNull(), true);
    }

    void indexOrderByName()
    {
        AddPortfolio("P");
        AddPosition("ZZZ", "Aardvark", 1);
        AddPosition("AAA", "Zebra", 1);
        // Without a set index the rows come in symbol order.
        QCOMPARE(Symbols(), (QStringList{ "AAA", "ZZZ" }));
        TTableCursor &p = *M->FDTablePOSITIONS;
        // Closed around the change here; the later call, made while the cursor is open, shows that
        // closing is not required.
        p.Close();
        p.SetIndexFieldNames("PORTFOLIO_ID;STOCK_NAME;ID");
        p.Open();
        // Ordered by name, Aardvark (ZZZ) comes before Zebra (AAA).
        QCOMPARE(Symbols(), (QStringList{ "ZZZ", "AAA" }));
        // An edit that changes the sort key moves the row and keeps it current.
        p.First();
        p.Edit();
        p.FieldByName("STOCK_NAME").SetAsString("Zz top");
        p.Post();
        // "Zz top" now sorts after Zebra, so ZZZ moves to the end and stays the current row.
        QCOMPARE(Symbols(), (QStringList{ "AAA", "ZZZ" }));
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("ZZZ"));
        // Index field names that are not plain field names are refused with an error.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, p.SetIndexFieldNames("ID; DROP TABLE X"));
        // Changed while open (the opening after an import), the order applies at once, to new rows too.
        p.SetIndexFieldNames("PORTFOLIO_ID;SYMBOL_;ID");
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("ZZZ"));
        AddPosition("MMM", "Aa", 1);
        QCOMPARE(Symbols(), (QStringList{ "AAA", "MMM", "ZZZ" }));
        p.Refresh();
        QCOMPARE(Symbols(), (QStringList{ "AAA", "MMM", "ZZZ" }));
    }

    // Each cursor rounds values to its own field scale and cuts text to its column width before
    // writing.
    void scalesAndWidths()
    {
        AddPortfolio("P");
        AddPosition("S1", "x", 10.5);
        TTableCursor &p = *M->FDTablePOSITIONS;
        // The positions cursor keeps no decimals of quantity, so 10.5 reads back as 10.
        QCOMPARE(p.FieldByName("QUANTITY").AsFloat(), 10.0);
        p.Edit();
        p.FieldByName("LAST_").SetAsFloat(1.23456);
        p.FieldByName("FLAG").SetAsString("Add   to holding");
        p.Post();
        // Four decimals: 1.23456 becomes 1.2346.
        QCOMPARE(p.FieldByName("LAST_").AsFloat(), 1.2346);
        // FLAG holds six characters, so the trailing spaces of "Add   " stay in the value.
        QCOMPARE(p.FieldByName("FLAG").AsString(), QStringLiteral("Add   "));
        QCOMPARE(p.FieldByName("FLAG").AsString().trimmed(), QStringLiteral("Add"));
        // The stored value is also 10, so the rounding happens before the write; the column itself
        // holds 10.5 later.
        QCOMPARE(FDb->Scalar("SELECT QUANTITY FROM POSITIONS").toDouble(), 10.0);
        // The all-positions cursor keeps five decimals of quantity and two of price.
        TTableCursor &all = *M->FDTableALLPOSITIONS;
        all.Open();
        all.Edit();
        all.FieldByName("QUANTITY").SetAsFloat(10.5);
        all.FieldByName("LAST_").SetAsFloat(1.239);
        all.Post();
        QCOMPARE(FDb->Scalar("SELECT QUANTITY FROM POSITIONS").toDouble(), 10.5);
        // Two decimals of price: 1.239 is stored as 1.24.
        QCOMPARE(FDb->Scalar("SELECT LAST_ FROM POSITIONS").toDouble(), 1.24);
        // Text is cut to the column's width.
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("ACTIVITY").SetAsString("Return of Capital");
        t.Post();
        // ACTIVITY holds 15 characters, so "Return of Capital" loses its last two.
        QCOMPARE(t.FieldByName("ACTIVITY").AsString(), QStringLiteral("Return of Capit"));
    }

    void nullsAndText()
    {
        AddPortfolio("Élan £€");
        AddPosition("N1", "Nulls", 0);
        TTableCursor &p = *M->FDTablePOSITIONS;
        QVERIFY(p.FieldByName("INVESTMENT_TYPE").IsNull());
        // A null read as an integer gives 0, so IsNull is the only way to tell it apart from zero.
        QCOMPARE(p.FieldByName("INVESTMENT_TYPE").AsInteger(), 0);
        QVERIFY(p.FieldByName("PE").IsNull());
        QCOMPARE(CurrencyOrZero(p.FieldByName("MARKET_VALUE")), TMoney());
        QCOMPARE(FloatOrZero(p.FieldByName("PE")), 0.0);
        p.Edit();
        p.FieldByName("TODAY_CHANGE").SetAsMoney(TMoney::FromDouble(1234.5678));
        p.Post();
        // TMoney keeps four decimals as an integer, so 1234.5678 is 12345678.
        QCOMPARE(CurrencyOrZero(p.FieldByName("TODAY_CHANGE")).Raw(), qint64(12345678));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The display text uses two decimals and the default locale's grouping, which is why the
        // UK locale is set first.
        QCOMPARE(p.FieldByName("TODAY_CHANGE").DisplayText(), QStringLiteral("1,234.57"));
        // Re-reading from the database shows that non-ASCII text survives the round trip.
        M->FDTablePORTFOLIOS->Refresh();
        QCOMPARE(M->FDTablePORTFOLIOS->FieldByName("PORTFOLIO_NAME").AsString(), QStringLiteral("Élan £€"));
        // Required columns are checked before anything is written.
        p.Append();
        // NOT NULL fields such as SYMBOL_ are empty, so Post throws; Cancel then leaves append
        // mode so the test ends in browse state.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, p.Post());
        p.Cancel();
    }

    void sharedLinksAndDelete()
    {
        AddPortfolio("A");
        AddPosition("VOD", "Vodafone", 1);
        TTableCursor &u = *M->FDTablePOSITIONURLS;
        u.Append();
        u.FieldByName("DESCRIPTION").SetAsString("Home");
        u.FieldByName("URL").SetAsString("https://example.com");
        u.Post();
        // The link takes the symbol of the current position.
        QCOMPARE(u.FieldByName("SYMBOL_").AsString(), QStringLiteral("VOD"));
        AddPortfolio("B");
        AddPosition("VOD", "Vodafone", 2);
        // Links are matched by symbol only, so portfolio B's VOD sees the link made under
        // portfolio A.
        QCOMPARE(u.RecordCount(), 1);   // same symbol, same links
        u.Delete();
        QCOMPARE(u.RecordCount(), 0);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM URLS").toInt(), 0);
        // The all-links cursor has no update key: a delete or edit touches its own row only.
        FDb->Exec("INSERT INTO URLS VALUES ('VOD', 'Home', 'h')");
        FDb->Exec("INSERT INTO URLS VALUES ('VOD', 'News', 'n')");
        TTableCursor &all = *M->FDTableAllURLs;
        all.Open();
        // Locates on two fields at once with a matching list of values.
        QVERIFY(all.Locate("SYMBOL_;DESCRIPTION", { "VOD", "News" }));
        all.Edit();
        all.FieldByName("URL").SetAsString("n2");
        all.Post();
        all.Delete();
        // Only the located "News" row was edited and then deleted; "Home" is left with its URL h.
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) || ':' || MIN(URL) FROM URLS").toString(), QStringLiteral("1:h"));
    }

    void filtersAndRelocation()
    {
        AddPortfolio("P");
        AddPosition("AAA", "a", 0, 5);
        AddPosition("BBB", "b", 10);
        AddPosition("CCC", "c", 0);
        TTableCursor &p = *M->FDTablePOSITIONS;
        QVERIFY(p.Locate("SYMBOL_", "CCC"));
        // CCC is still visible under the new filter, so it stays current.
        SetPositionFilter(2);
        QCOMPARE(Symbols(), (QStringList{ "AAA", "CCC" }));
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("CCC"));
        // The same filter again leaves the cursor where it is.
        p.First();
        QSignalSpy spy(&p, &TTableCursor::RowsReset);
        // Applying the same filter again must not re-query the cursor or move it.
        SetPositionFilter(2);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("AAA"));
        // The current symbol is not visible under the new filter: the first row becomes current.
        SetPositionFilter(1);
        QCOMPARE(Symbols(), QStringList{ "BBB" });
        SetPositionFilter(3);
        QCOMPARE(Symbols(), QStringList{ "AAA" });
        // The filter values map to SQL filter text that the cursor keeps as it is.
        QCOMPARE(p.Filter(), QStringLiteral("REALISED_GAIN>0 OR REALISED_GAIN<0"));
        SetPositionFilter(7);
        QCOMPARE(Symbols().size(), 3);
        // Under this value every row shows and the cursor reports no filter at all.
        QVERIFY(!p.Filtered());

        // A pending edit (notes being typed) is stored, not dropped, when the filter changes.
        QVERIFY(p.Locate("SYMBOL_", "BBB"));
        p.Edit();
        p.FieldByName("NOTES").SetAsString("typed before the filter changed");
        // The filter change stores the typed note first, instead of dropping it, and leaves the
        // cursor in browse state.
        SetPositionFilter(1);
        QCOMPARE(p.State(), TDataSetState::Browse);
        QCOMPARE(FDb->Scalar("SELECT NOTES FROM POSITIONS WHERE SYMBOL_ = 'BBB'").toString(),
                 QStringLiteral("typed before the filter changed"));
    }

    void movingTheMasterStoresAPendingDetailEdit()
    {
        AddPortfolio("First");
        AddPosition("AAA", "a", 1);
        AddPortfolio("Second");
        AddPosition("BBB", "b", 1);
        // Notes typed into the second portfolio's position, then a pass moves to the first portfolio.
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Edit();
        p.FieldByName("NOTES").SetAsString("typed");
        // Moving the master posts the follower's edit before the follower re-queries for the first
        // portfolio.
        M->FDTablePORTFOLIOS->First();
        QCOMPARE(p.State(), TDataSetState::Browse);
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("AAA"));
        QCOMPARE(FDb->Scalar("SELECT NOTES FROM POSITIONS WHERE SYMBOL_ = 'BBB'").toString(), QStringLiteral("typed"));
    }

    // When a master's DataChanged handlers run, its followers and their followers must already
    // hold the new master row's rows. The lists collect what the handlers saw, so that BBB, or the
    // one transaction under BBB, would show up if the handlers saw it.
    void listenersNeverSeeOldFollowerRows()
    {
        const int a = AddPortfolio("A");
        AddPosition("AAA", "a", 1);
        AddPortfolio("B");
        AddPosition("BBB", "b", 1);
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName("QUANTITY").SetAsFloat(5);
        t.Post();
        // Handlers of a master's change read its followers (and theirs) at once.
        QStringList positionsSeen;
        QList<int> transactionsSeen;
        // The connections end when this object is destroyed, so the lambdas, which capture locals
        // by reference, cannot outlive the test.
        QObject context;
        connect(M->FDTablePORTFOLIOS, &TTableCursor::DataChanged, &context, [&] { positionsSeen << Symbols().join(','); });
        connect(M->FDTablePOSITIONS, &TTableCursor::DataChanged, &context, [&] { transactionsSeen << t.RecordCount(); });
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", a));
        QVERIFY(!positionsSeen.isEmpty());
        // Portfolio A holds only AAA, so any BBB seen came from the old master row.
        QCOMPARE(positionsSeen.filter("BBB"), QStringList());
        QVERIFY(!transactionsSeen.isEmpty());
        // A count of 1 could only be the old position BBB's single transaction.
        QCOMPARE(transactionsSeen.count(1), 0);
    }

    void aStaleFollowerDropsItsPendingEdit()
    {
        AddPortfolio("A");
        AddPosition("AAA", "a", 1);
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        for (const double q : { 1.0, 2.0 }) {
            t.Append();
            t.FieldByName("QUANTITY").SetAsFloat(q);
            t.Post();
        }
        // Selects the row with quantity 2 for the edit that follows.
        t.Last();
        t.Edit();
        t.FieldByName("COST").SetAsFloat(99);
        // The grandparent closes and opens again without storing the edit first.
        M->FDTablePORTFOLIOS->Close();
        M->FDTablePORTFOLIOS->Open();
        QCOMPARE(t.RecordCount(), 2);
        QCOMPARE(t.State(), TDataSetState::Browse);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Post());
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM TRANSACTIONS WHERE COST IS NOT NULL").toInt(), 0);
    }

    void rollbackRestoresRows()
    {
        AddPortfolio("P");
        AddPosition("AAA", "a", 1);
        {
            // The guard is left without Commit, so leaving the block rolls back both the edit and
            // the insert.
            TTransactionGuard guard(M->FDConnection1);
            TTableCursor &p = *M->FDTablePOSITIONS;
            p.Edit();
            p.FieldByName("STOCK_NAME").SetAsString("changed");
            p.Post();
            AddPosition("BBB", "b", 1);
        }
        QCOMPARE(Symbols(), QStringList{ "AAA" });
        // The cursor shows the restored name, not the one posted inside the rolled-back
        // transaction.
        QCOMPARE(M->FDTablePOSITIONS->FieldByName("STOCK_NAME").AsString(), QStringLiteral("a"));
        {
            TTransactionGuard guard(M->FDConnection1);
            AddPosition("CCC", "c", 1);
            guard.Commit();
        }
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM POSITIONS").toInt(), 2);
    }

    // Passes prepare each statement once, yet what a statement writes still goes or stays with its
    // own transaction, and rows another connection commits are seen at the next read.
    void keptStatementsFollowTheirTransactions()
    {
        const int portfolio = AddPortfolio("P");
        // A second, independent connection to the same database file sees only what has been
        // committed.
        QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "other");
        other.setDatabaseName(FDb->DatabasePath());
        other.setUserName("sysdba");
        other.setPassword(DatabasePassword());
        QVERIFY(other.open());
        // Returns "?" if the query fails or returns no row, so a failed query cannot match an
        // expected list.
        auto seen = [&other](const QString &ASql) {
            QSqlQuery q(other);
            return q.exec(ASql) && q.next() ? q.value(0).toString() : QStringLiteral("?");
        };
        TTableCursor &p = *M->FDTablePOSITIONS;
        auto rename = [&p](const QString &ASymbol, const QString &AName) {
            QVERIFY(p.Locate("SYMBOL_", ASymbol));
            p.Edit();
            p.FieldByName("STOCK_NAME").SetAsString(AName);
            p.Post();
        };
        AddPosition("OUT", "out", 1);
        // The same insert and update texts inside a transaction, then straight after it ends.
        for (const bool commit : { true, false }) {
            const QString symbol = commit ? QStringLiteral("KEPT") : QStringLiteral("UNDONE");
            {
                TTransactionGuard guard(M->FDConnection1);
                AddPosition(symbol, "in", 1);
                rename(symbol, symbol.toLower());
                if (commit)
                    guard.Commit();
            }
            AddPosition(symbol + QStringLiteral("2"), "after", 1);
            // OUT is renamed after each run, so its final name, "undone", comes from the second
            // pass, after the rollback.
            rename("OUT", symbol.toLower());
        }
        // Outside a transaction every write is committed at once.
        QCOMPARE(seen("SELECT LIST(SYMBOL_ || '=' || STOCK_NAME, '|') FROM (SELECT * FROM POSITIONS ORDER BY SYMBOL_)"),
                 QStringLiteral("KEPT=kept|KEPT2=after|OUT=undone|UNDONE2=after"));
        // A row committed elsewhere shows at the next read.
        QSqlQuery insert(other);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_) VALUES (%1, 'ELSE')").arg(portfolio)));
        // Refresh re-reads, so the row inserted by the other connection shows up among the current
        // portfolio's positions.
        p.Refresh();
        QCOMPARE(Symbols(), (QStringList{ "ELSE", "KEPT", "KEPT2", "OUT", "UNDONE2" }));
        // A statement the database refused is not the end of its transaction's others.
        {
            TTransactionGuard guard(M->FDConnection1);
            TTableCursor &w = *M->FDTableWATCHLIST;
            w.Open();
            // The second "X" is refused by the database; Cancel discards that append, and Y is
            // still posted and committed in the same transaction.
            for (const char *symbol : { "X", "X", "Y" }) {
                w.Append();
                w.FieldByName("SYMBOL_").SetAsString(symbol);
                try {
                    w.Post();
                } catch (const EDatabaseError &) {
                    w.Cancel();
                }
            }
            guard.Commit();
        }
        QCOMPARE(seen("SELECT LIST(SYMBOL_, '|') FROM (SELECT SYMBOL_ FROM WATCH_LIST ORDER BY SYMBOL_)"), QStringLiteral("X|Y"));
        // Closes the second connection before the test's database is destroyed in cleanup.
        other.close();
    }

    void navigation()
    {
        AddPortfolio("P");
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.First();
        // With no positions, First leaves the cursor at Eof at once.
        QVERIFY(p.Eof());
        AddPosition("A", "a", 1);
        AddPosition("B", "b", 1);
        QStringList seen;
        for (p.First(); !p.Eof(); p.Next())
            seen << p.FieldByName("SYMBOL_").AsString();
        QCOMPARE(seen, (QStringList{ "A", "B" }));
        // After the loop reaches Eof, the last row stays current.
        QCOMPARE(p.FieldByName("SYMBOL_").AsString(), QStringLiteral("B"));
        // Editing a field outside edit mode is refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, p.FieldByName("STOCK_NAME").SetAsString("x"));
        // Moving away posts a pending edit.
        p.Edit();
        p.FieldByName("STOCK_NAME").SetAsString("posted");
        // Moving to another row posts the pending edit of row B.
        p.First();
        QCOMPARE(FDb->Scalar("SELECT STOCK_NAME FROM POSITIONS WHERE SYMBOL_ = 'B'").toString(), QStringLiteral("posted"));
        // While controls are disabled, neither an insert nor a move may emit RowsReset; enabling
        // them again emits exactly one.
        p.DisableControls();
        QSignalSpy resets(&p, &TTableCursor::RowsReset);
        AddPosition("C", "c", 1);
        p.Next();
        QCOMPARE(resets.count(), 0);
        p.EnableControls();
        QCOMPARE(resets.count(), 1);
    }
};

// A non-GUI main for this test class; the moc include follows because the class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestCursor)
#include "tst_cursor.moc"
