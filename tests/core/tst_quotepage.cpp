/*
 * Tests the quote page reader's static helpers on the sample page texts. SplitQuotePageText cuts a
 * page into a head and a tail. ExtractValue and ExtractTextValue pull single values out of them,
 * and PageNumber and PageDate turn page strings into numbers. ReadQuoteIdentity and
 * ReadQuoteSummary then fill a name, a symbol, a kind and a TStockQuote from those parts. Several
 * tests switch the default locale to German to show that a decimal comma has no effect, so cleanup
 * puts it back to C after each test function.
 */
#include "QuotePageSamples.h"
#include "marketdata/QuoteGrabber.h"
#include <QtTest>

// The quote page reader on page texts.
class TestQuotePage : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a German default set by pageNumber or
    // readsIdentityAndSummary cannot leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void splitsTheQuoteData()
    {
        QString head, tail;
        TQuoteGrabberBase::SplitQuotePageText(Page, head, tail);
        QVERIFY(head.startsWith(HeadStart));
        QVERIFY(head.endsWith(HeadEnd));
        QVERIFY(tail.startsWith(TailStart));
        QVERIFY(tail.endsWith(TailEnd));
        // The tail must stop before the store's config block, so keys from that block cannot be
        // mistaken for quote data.
        QVERIFY(!tail.contains("FinanceConfigStore"));

        // Without the start marker the whole body is the tail; without the split marker it all is.
        TQuoteGrabberBase::SplitQuotePageText("<p>\"symbol\":\"ABC\"</p>", head, tail);
        QVERIFY(head.isEmpty());
        QCOMPARE(tail, QStringLiteral("<p>\"symbol\":\"ABC\"</p>"));
        TQuoteGrabberBase::SplitQuotePageText(NoSplitPage, head, tail);
        QVERIFY(head.isEmpty());
        // The test expects the tail to be the whole page except its first two characters.
        QCOMPARE(tail, NoSplitPage.mid(2));
    }

    void extractValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("value");
        // Number rows search between the "raw": marker and the ,"fmt" marker that follows the key;
        // the text rows below search between :" and the next quotation mark.
        QTest::newRow("number") << NumberText << "\"forwardPE\"" << true << "9.5";
        QTest::newRow("empty object") << EmptyObjectText << "\"yield\"" << true << "";
        QTest::newRow("missing key") << OtherKeyText << "\"b\"" << true << "";
        QTest::newRow("no open marker") << NoOpenMarkerText << "\"a\"" << true << "";
        QTest::newRow("no close marker") << NoCloseMarkerText << "\"a\"" << true << "";
        // The trailingPE key has no number of its own, and the test expects the next number after
        // it, 9.5, to be returned.
        QTest::newRow("borrows the next number") << BorrowedNumberText << "\"trailingPE\"" << true << "9.5";
        QTest::newRow("text") << TextValueText << "\"sector\"" << false << "Energy";
        // The raw extractor stops at the first quotation mark, which here is an escaped one, so it
        // returns the escapes undecoded and keeps a trailing backslash.
        QTest::newRow("escapes kept") << "\"s\":\"a\\u002Fb \\\"q\\\" c\"" << "\"s\"" << false << "a\\u002Fb \\";
        QTest::newRow("empty text") << EmptyTextText << "\"s\"" << false << "";
    }
    void extractValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, number);
        const QString value = number ? TQuoteGrabberBase::ExtractValue(text, key, "\"raw\":", ",\"fmt\"")
                                     : TQuoteGrabberBase::ExtractValue(text, key, ":\"", "\"");
        QTEST(value, "value");
    }

    // The page reader's texts: up to the closing quotation mark, JSON escapes decoded.
    void textValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "\"s\":\"Energy\",\"x\":\"y\"" << "Energy";
        QTest::newRow("escaped slash and quotes") << "\"s\":\"a\\u002Fb \\\"q\\\" c\"" << "a/b \"q\" c";
        QTest::newRow("control escapes") << "\"s\":\"a\\nb\\tc\\\\d\"" << "a\nb\tc\\d";
        // The two escaped halves of a surrogate pair must decode to the single character written
        // out here as UTF-8.
        QTest::newRow("surrogate pair") << "\"s\":\"\\ud83d\\ude00!\"" << QString::fromUtf8("\xF0\x9F\x98\x80!");
        // A key followed by an empty object instead of a quoted text yields an empty string, not
        // the next key's text.
        QTest::newRow("empty object") << "\"s\":{},\"t\":\"u\"" << "";
        QTest::newRow("empty text") << EmptyTextText << "";
        QTest::newRow("no closing mark") << "\"s\":\"abc" << "";
        QTest::newRow("missing key") << "\"t\":\"u\"" << "";
    }
    void textValue()
    {
        QFETCH(QString, text);
        QTEST(TQuoteGrabberBase::ExtractTextValue(text, "\"s\""), "value");
    }

    void pageNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.5" << 12.5;
        QTest::newRow("negative") << "-0.05" << -0.05;
        // Suffixes scale to thousands: 0.5M gives 0.5 × 1000 = 500, 7B gives 7 × 10^6, and 2T
        // gives 2 × 10^9.
        QTest::newRow("M counts thousands") << "0.5M" << 500.0;
        QTest::newRow("B") << "7B" << 7e6;
        QTest::newRow("T") << "2T" << 2e9;
        // Only the letter is removed, so "2.5E9" is read as "2.59" rather than as an exponent.
        QTest::newRow("exponent letter dropped") << "2.5E9" << 2.59;
        QTest::newRow("grouping dropped") << "1,234.5" << 1234.5;
        QTest::newRow("percent") << "4.50%" << 4.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "n/a" << 0.0;
        // A second decimal point makes the text unreadable, and unreadable text gives 0, as empty
        // text and letters do.
        QTest::newRow("two points") << "1.2.3" << 0.0;
    }
    void pageNumber()
    {
        QFETCH(QString, text);
        QTEST(TQuoteGrabberBase::PageNumber(text), "value");
        // The user's decimal comma changes nothing.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The same row is checked again under a German default locale; the expected value must not
        // change.
        QTEST(TQuoteGrabberBase::PageNumber(text), "value");
    }

    void pageDate()
    {
        // A whole-second timestamp string becomes a date-time that converts to a plain date, with
        // no time-of-day part.
        QCOMPARE(DateTimeToDate(TQuoteGrabberBase::PageDate("1585612800")), QDate(2020, 3, 31));
        QCOMPARE(TQuoteGrabberBase::PageDate("1585612800"), DateToDateTime(QDate(2020, 3, 31)));
        // Anything other than a whole number of seconds, including empty text, gives 0.
        QCOMPARE(TQuoteGrabberBase::PageDate("12.5"), 0.0);
        QCOMPARE(TQuoteGrabberBase::PageDate(""), 0.0);
    }

    void readsIdentityAndSummary()
    {
        // Reading the summary under a German locale shows that numbers on the page are parsed the
        // same way under any locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QString head, tail;
        TQuoteGrabberBase::SplitQuotePageText(Page, head, tail);
        QString name, symbol;
        TInvestmentType kind = itManual;
        TQuoteGrabberBase::ReadQuoteIdentity(tail, name, symbol, kind);
        QCOMPARE(name, QStringLiteral("Vodafone Group Plc"));
        QCOMPARE(symbol, QStringLiteral("VOD.L"));
        QCOMPARE(kind, itEquity);

        TQuoteGrabber book;
        TStockQuote *q = book.QuoteAdd("VOD", itEquity, "GBP");
        // These preset values show what the summary overwrites: DivYield and PE are replaced,
        // while SecurityName and PortfolioSymbol keep their values.
        q->DivYield = 1;
        q->PE = 7;
        q->SecurityName = "mine";
        TQuoteGrabberBase::ReadQuoteSummary(q, tail, head);
        QVERIFY(q->UpdateSuccess);
        QCOMPARE(q->DivYield, 4.5);
        QCOMPARE(q->CurrencyCode, QStringLiteral("GBP"));
        // PE was preset to 7, so a page without a PE value must reset it to 0 rather than keep the
        // old figure.
        QCOMPARE(q->PE, 0.0);
        QCOMPARE(q->MkCap, 152000.0);
        QCOMPARE(q->FwdPE, 9.5);
        QCOMPARE(q->FwdEPS, 0.12);
        QCOMPARE(DateTimeToDate(q->FYear), QDate(2020, 3, 31));
        QCOMPARE(q->EPS, -0.05);
        QCOMPARE(q->PBook, 0.35);
        QCOMPARE(q->Sector, QStringLiteral("Communication Services"));
        QCOMPARE(q->Notes, QStringLiteral("Vodafone provides services/data in Europe. It says \"hello\" to all."));
        QCOMPARE(q->Change, -1.2);
        QCOMPARE(q->Price, 72.5);
        QCOMPARE(q->Volume, 45000000.0);
        QCOMPARE(q->SecurityName, QStringLiteral("mine"));
        QCOMPARE(q->PortfolioSymbol, QStringLiteral("VOD"));
    }

    // Uses a body that lacks the quote data block, so the identity comes only from what the reader
    // finds in the plain body.
    void pageWithoutQuoteData()
    {
        QString head, tail;
        TQuoteGrabberBase::SplitQuotePageText(BodyWithoutQuoteData, head, tail);
        QString name, symbol;
        TInvestmentType kind = itUnknown;
        TQuoteGrabberBase::ReadQuoteIdentity(tail, name, symbol, kind);
        QCOMPARE(name, QStringLiteral("Short"));
        QCOMPARE(symbol, QStringLiteral("ABC"));
        QCOMPARE(kind, itETF);
        TQuoteGrabber book;
        TStockQuote *q = book.QuoteAdd("ABC", itEquity, "GBP");
        q->Price = 10;
        TQuoteGrabberBase::ReadQuoteSummary(q, tail, head);
        QVERIFY(q->UpdateSuccess);
        // Without quote data the preset price of 10 is cleared to 0, and the currency becomes USD
        // instead of keeping GBP.
        QCOMPARE(q->Price, 0.0);
        QCOMPARE(q->CurrencyCode, QStringLiteral("USD"));
    }
};

QTEST_GUILESS_MAIN(TestQuotePage)
#include "tst_quotepage.moc"
