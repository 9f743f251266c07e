/*
 * Tests TMoney, which holds an amount as a whole number of ten-thousandths (12.3456 is raw 123456)
 * and rounds half to even. The tests also cover RoundToScale, pattern-based FormatFloat,
 * locale-aware parsing and formatting, and conversion between dates and day-count numbers.
 */
#include "base/DateUtil.h"
#include "base/Errors.h"
#include "base/Money.h"
#include "base/NumberFormat.h"
#include <QtTest>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("exact") << 12.3456 << qint64(123456);
        // 1/32 and 3/32 are exact in binary, so their ten-thousandths are true ties.
        QTest::newRow("tie down to even") << 0.03125 << qint64(312);
        // 937.5 ten-thousandths goes up to 938 because 938 is even, while 312.5 goes down to 312.
        QTest::newRow("tie up to even") << 0.09375 << qint64(938);
        QTest::newRow("negative tie") << -0.03125 << qint64(-312);
        // 0.00015 sits just under a true tie in binary, so 1.4999… rounds to 1 whatever rule
        // applies to ties.
        QTest::newRow("just below a tie") << 0.00015 << qint64(1);
        QTest::newRow("above tie") << 1.00006 << qint64(10001);
        // The large row checks that twelve digits before the point and four after survive the raw
        // integer.
        QTest::newRow("large") << 123456789.1234 << qint64(1234567891234);
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(qint64, raw);
        QCOMPARE(TMoney::FromDouble(value).Raw(), raw);
    }

    void arithmetic()
    {
        const TMoney a = TMoney::FromDouble(10.0);
        // 10 / 3 = 3.33333…, which is cut to four places as 33333.
        QCOMPARE((a / 3.0).Raw(), qint64(33333));
        QCOMPARE((a * 0.125).Raw(), qint64(12500));
        QCOMPARE((a - TMoney::FromDouble(10.5)).ToString(), QStringLiteral("-0.5000"));
        QVERIFY(TMoney::FromDouble(1.5) > TMoney::FromDouble(1.4999));
        // 1e300 ten-thousandths does not fit the raw integer, so the conversion throws rather than
        // wrapping.
        QVERIFY_THROWS_EXCEPTION(EConvertError, TMoney::FromDouble(1e300));
    }

    void scaleRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("expected");
        QTest::newRow("10.5 to whole") << 10.5 << 0 << 10.0;
        QTest::newRow("11.5 to whole") << 11.5 << 0 << 12.0;
        // Ties go to the even neighbour in both directions: 10.5 to 10, 11.5 to 12 and −2.5 to −2.
        QTest::newRow("-2.5 to whole") << -2.5 << 0 << -2.0;
        QTest::newRow("two places") << 1.235 << 2 << 1.24;   // 1.235 is just above the tie in binary
        QTest::newRow("five places") << 0.123456 << 5 << 0.12346;
    }
    void scaleRounding()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(double, expected);
        QCOMPARE(RoundToScale(value, digits), expected);
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // "#" prints digits only when needed, so zero has no leading 0; "," turns on grouping, and
        // the digit count after the point is fixed.
        QTest::newRow("money zero") << "#,.00" << 0.0 << ".00";
        QTest::newRow("money half") << "#,.00" << 0.5 << ".50";
        QTest::newRow("money negative grouped") << "#,.00" << -1234.5 << "-1,234.50";
        QTest::newRow("money millions") << "#,.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("forced int digit") << "0.000" << 0.5 << "0.500";
        QTest::newRow("market cap") << "###,###,###,###.0" << 2345678.25 << "2,345,678.3";
        QTest::newRow("no grouping") << "######.000" << 12345.6 << "12345.600";
        QTest::newRow("short") << "#.0" << 0.04 << ".0";
        // −0.001 rounds to .00, and a value that rounds to zero is printed without a minus sign.
        QTest::newRow("tiny negative is not negative") << "#,.00" << -0.001 << ".00";
    }
    void formatFloat()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatFloat(pattern, value, QLocale(QLocale::English, QLocale::UnitedKingdom)), expected);
    }

    void formatUsesLocale()
    {
        const QLocale de(QLocale::German, QLocale::Germany);
        QCOMPARE(FormatMoney(-1234.5, de), QStringLiteral("-1.234,50"));
        // A German locale swaps the separators, both when formatting and when parsing.
        QCOMPARE(StrToFloat(QStringLiteral("1.234,5"), de), 1234.5);
    }

    void parsing()
    {
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        QCOMPARE(StrToFloat(QStringLiteral(" 12.5 "), uk), 12.5);
        QCOMPARE(StrToFloat(QStringLiteral(".5"), uk), 0.5);
        QCOMPARE(StrToFloat(QStringLiteral("1,000.25"), uk), 1000.25);
        double v = 0;
        QVERIFY(!TryStrToFloat(QStringLiteral("abc"), v, uk));
        QVERIFY(!TryStrToFloat(QString(), v, uk));
        // Trailing text makes the whole string fail, so "1x" throws instead of reading 1.
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToFloat(QStringLiteral("1x"), uk));
        QCOMPARE(StrToInt(QStringLiteral("1500")), 1500);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(QStringLiteral("15.5")));
    }

    void dates()
    {
        QCOMPARE(DateToDateTime(QDate(1899, 12, 30)), 0.0);
        // Day 0 is 30 December 1899, so 1 January 1900 is day 2.
        QCOMPARE(DateToDateTime(QDate(1900, 1, 1)), 2.0);
        QCOMPARE(DateToDateTime(QDate(2026, 12, 13)), 46369.0);
        QCOMPARE(DateTimeToDate(46369.75), QDate(2026, 12, 13));
        // −1.5 lands on 28 December, two days before day 0, so the whole part is rounded down, not
        // toward zero.
        QCOMPARE(DateTimeToDate(-1.5), QDate(1899, 12, 28));
        // The fraction is the time of day, so .5 is noon.
        QCOMPARE(DateTimeToQDateTime(46369.5).time(), QTime(12, 0));
    }
};

// These tests use no events or timers, so no application object is created.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
