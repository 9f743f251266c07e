#include "portfolio/CellColours.h"
#include <QtTest>

Q_DECLARE_METATYPE(TCellBackground)
Q_DECLARE_METATYPE(TCellTextColour)

class TestCellColours : public QObject
{
    Q_OBJECT

    using B = TCellBackground;
    using T = TCellTextColour;
    const QDate FToday{ 2024, 3, 10 };

    void AddRow(const char *AName, const char *AField, const QString &AText, const QVariant &AValue, B ABackground,
                T AText2 = T::GridDefault, const QVariant &ALast = QVariant(), const QVariant &AType = QVariant(),
                double ATimeOfDay = 0.5)
    {
        QTest::newRow(AName) << QString::fromLatin1(AField) << AText << AValue << ALast << AType << ATimeOfDay
                             << ABackground << AText2;
    }
    void Review(const char *AName, int ADays, double ATimeOfDay, B AExpected)
    {
        const QDate d = FToday.addDays(ADays);
        AddRow(AName, "REVIEW", d.toString(Qt::ISODate), d, AExpected, T::GridDefault, {}, {}, ATimeOfDay);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void colours_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("last");
        QTest::addColumn<QVariant>("investmentType");
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<TCellBackground>("background");
        QTest::addColumn<TCellTextColour>("textColour");

        AddRow("symbol", "SYMBOL_", "VOD", "VOD", B::InfoTip);
        AddRow("negative symbol-like text stays", "SYMBOL_", "-5", "-5", B::InfoTip);

        // Review dates, after midnight (noon) and exactly at midnight.
        Review("review yesterday", -1, 0.5, B::Red);
        Review("review tomorrow", 1, 0.5, B::Red);
        Review("review in 2 days", 2, 0.5, B::Yellow);
        Review("review in 8 days", 8, 0.5, B::Yellow);
        Review("review in 9 days", 9, 0.5, B::White);
        Review("midnight: today", 0, 0.0, B::Red);
        Review("midnight: tomorrow", 1, 0.0, B::Yellow);
        Review("midnight: in 7 days", 7, 0.0, B::Yellow);
        Review("midnight: in 8 days", 8, 0.0, B::White);
        AddRow("review empty", "REVIEW", "", QVariant(), B::White);

        // Targets against the row's last price.
        AddRow("above target", "HIGH_TARGET", "10.00", 10.0, B::PaleGreen, T::GridDefault, 10.5);
        AddRow("within 5% of target", "HIGH_TARGET", "10.00", 10.0, B::Aquamarine, T::GridDefault, 9.6);
        AddRow("10% below target", "HIGH_TARGET", "10.00", 10.0, B::White, T::GridDefault, 9.0);
        AddRow("target empty", "HIGH_TARGET", "", QVariant(), B::White, T::GridDefault, 20.0);
        AddRow("last empty", "HIGH_TARGET", "10.00", 10.0, B::White, T::GridDefault, QVariant());
        // A watch item's low target, mirrored; never green without a price.
        AddRow("below low target", "LOW_TARGET", "10.00", 10.0, B::PaleGreen, T::GridDefault, 9.5);
        AddRow("within 5% above low target", "LOW_TARGET", "10.00", 10.0, B::Aquamarine, T::GridDefault, 10.4);
        AddRow("10% above low target", "LOW_TARGET", "10.00", 10.0, B::White, T::GridDefault, 11.0);
        AddRow("low target, last empty", "LOW_TARGET", "10.00", 10.0, B::White, T::GridDefault, QVariant());
        AddRow("low target empty", "LOW_TARGET", "", QVariant(), B::White, T::GridDefault, 5.0);

        // Flags: the stored six characters, trimmed, compared case-sensitively.
        AddRow("flag add", "FLAG", "Add   ", "Add   ", B::Gold);
        AddRow("flag strong", "FLAG", "Strong", "Strong", B::PaleGreen);
        AddRow("flag weak", "FLAG", "Weak  ", "Weak  ", B::Silver);
        AddRow("flag source", "FLAG", "Source", "Source", B::Yellow);
        AddRow("flag sell", "FLAG", "Sell  ", "Sell  ", B::Red);
        AddRow("flag review blanks", "FLAG", "      ", "      ", B::White);
        AddRow("flag lower case", "FLAG", "add", "add", B::White);

        // Manual price.
        AddRow("last of manual item", "LAST_", "12.00", 12.0, B::Silver, T::GridDefault, 12.0, 1);
        AddRow("last of equity", "LAST_", "12.00", 12.0, B::White, T::GridDefault, 12.0, 2);
        AddRow("last without type", "LAST_", "12.00", 12.0, B::White, T::GridDefault, 12.0, QVariant());

        // Other columns: negative numbers in red.
        AddRow("negative today change", "TODAY_CHANGE", "-12.50", -12.5, B::White, T::Red);
        AddRow("negative grouped", "LOCAL_GAIN", "-1,234.50", -1234.5, B::White, T::Red);
        AddRow("negative fraction", "GAIN", "-.50", -0.5, B::White, T::Red);
        AddRow("positive", "GAIN", "1,234.50", 1234.5, B::White, T::Normal);
        AddRow("zero", "GAIN", ".00", 0.0, B::White, T::Normal);
        AddRow("text is never red", "STOCK_NAME", "-Dash plc", "-Dash plc", B::White, T::Normal);
        AddRow("empty", "GAIN", "", QVariant(), B::White, T::Normal);
    }
    void colours()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QFETCH(QVariant, last);
        QFETCH(QVariant, investmentType);
        QFETCH(double, timeOfDay);
        QFETCH(TCellBackground, background);
        QFETCH(TCellTextColour, textColour);
        TCellInput cell;
        cell.FieldName = field;
        cell.Text = text;
        cell.Value = value;
        cell.Last = last;
        cell.InvestmentType = investmentType;
        cell.Now = DateToDateTime(FToday) + timeOfDay;
        const TCellColours c = CellColours(cell);
        QCOMPARE(int(c.Background), int(background));
        QCOMPARE(int(c.Text), int(textColour));
    }

    // A price older than the user wants is marked, unless it is entered by hand or absent.
    void stalePrice_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("investmentType");
        QTest::addColumn<int>("background");
        QTest::newRow("stale price") << "LAST_" << QVariant(12.0) << QVariant(2) << int(B::Stale);
        QTest::newRow("stale, priced by hand") << "LAST_" << QVariant(12.0) << QVariant(1) << int(B::Silver);
        QTest::newRow("no price") << "LAST_" << QVariant() << QVariant(2) << int(B::White);
        QTest::newRow("another column") << "MARKET_VALUE" << QVariant(12.0) << QVariant(2) << int(B::White);
    }
    void stalePrice()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        TCellInput cell;
        cell.FieldName = field;
        cell.Value = value;
        cell.Text = value.isNull() ? QString() : QStringLiteral("12.00");
        QFETCH(QVariant, investmentType);
        cell.InvestmentType = investmentType;
        cell.Stale = true;
        QTEST(int(CellColours(cell).Background), "background");
    }
};

QTEST_GUILESS_MAIN(TestCellColours)
#include "tst_cellcolours.moc"
