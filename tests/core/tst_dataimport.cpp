#include "DataFiles.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "accounting/CurrencyRules.h"
#include "marketdata/CurrencyConverter.h"
#include "store/DataImport.h"
#include "base/Errors.h"
#include "store/Settings.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

namespace {

// One record of the export format: each field is a leading character, the value and "|,".
QString Rec(const QStringList &AFields)
{
    QString s;
    for (const QString &f : AFields)
        s += QLatin1Char('~') + f + QStringLiteral("|,");
    return s + QStringLiteral("|/,");
}

// An export file under tests/data/import, one record per line for reading: the line breaks are
// not part of the file.
QString ExportFixture(const QString &AName)
{
    return QString::fromUtf8(DataFile(QStringLiteral("import/%1.txt").arg(AName))).remove(QLatin1Char('\n'));
}

} // namespace

class TestDataImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TScriptedMessages> FMessages;
    QTemporaryDir FHome;

    void WriteExport(const QString &AText, bool AByteOrderMark = true)
    {
        QDir().mkpath(QFileInfo(ImportFilePath()).path());
        QFile f(ImportFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (AByteOrderMark)
            f.write("\xFF\xFE");
        f.write(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
    }
    int Count(const QString &ATable) { return FDb->Scalar("SELECT COUNT(*) FROM " + ATable).toInt(); }
    QStringList LogLines()
    {
        QFile f(DataFolder + "ImportLog.txt");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void SeedExisting()
    {
        FDb->Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'FormMain', 'Top', '5')");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FMessages = std::make_unique<TScriptedMessages>();
        SeedExisting();
    }
    void cleanup()
    {
        FMessages.reset();
        FDb.reset();
        QFile::remove(ImportFilePath());
    }

    void grammar()
    {
        TDataImporter r(Rec({ "SE", "A", "", "B" }) + QStringLiteral("~XX|,tail"), [](const QString &) {});
        QCOMPARE(r.NextType(), QStringLiteral("SE"));
        r.ReadImportRecord();
        QCOMPARE(r.CurrentRecord(), QStringLiteral("~SE|,~A|,~|,~B|,"));
        QCOMPARE(r.ReadImportField(), QStringLiteral("SE"));
        QCOMPARE(r.ReadImportField(), QStringLiteral("A"));
        QCOMPARE(r.ReadImportField(), QString());
        QCOMPARE(r.ReadImportField(), QStringLiteral("B"));
        QCOMPARE(r.ReadImportField(), QString());   // past the end: empty
        // No record terminator left: an empty record, and two characters go.
        r.ReadImportRecord();
        QCOMPARE(r.CurrentRecord(), QString());
        QCOMPARE(r.RemainingText(), QStringLiteral("X|,tail"));
    }

    void absentFileDoesNothing()
    {
        DataImport();
        QVERIFY(FMessages->Shown.isEmpty());
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
    }

    void settingsAndExchangesOnly_data()
    {
        QTest::addColumn<bool>("byteOrderMark");
        QTest::newRow("with byte-order mark") << true;
        QTest::newRow("without") << false;
    }
    void settingsAndExchangesOnly()
    {
        QFETCH(bool, byteOrderMark);
        // The fixture's note holds a character outside the basic plane: a surrogate pair in UTF-16.
        const QString paired = QString::fromUtf8("pair \xF0\x9F\x98\x80 kept");
        WriteExport(ExportFixture("settings-and-exchanges"), byteOrderMark);
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        QCOMPARE(Count("SYSTEM_SETTINGS"), 2);
        QCOMPARE(ReadSettingInt("Settings", "ViewFilter", 0), 2);
        QCOMPARE(ReadSetting("Settings", "Note", ""), paired);
        QCOMPARE(ReadSettingInt("FormMain", "Top", -1), -1);
        QCOMPARE(Count("EXCHANGES"), 1);
        QCOMPARE(Count("PORTFOLIOS"), 0);
        QVERIFY(!QFile::exists(ImportFilePath()));
        const QStringList log = LogLines();
        QCOMPARE(log.first(), "Importing data " + ImportFilePath());
        QVERIFY(log.contains("SYSTEM_SETTINGS Added: Default  Default  Settings"));
        QCOMPARE(log.last(), QStringLiteral("Import Complete"));
    }

    void portfoliosWithTheirRows()
    {
        WriteExport(ExportFixture("portfolios-with-rows"));
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        QCOMPARE(Count("PORTFOLIOS"), 2);
        const int second = FDb->Scalar("SELECT ID FROM PORTFOLIOS WHERE PORTFOLIO_NAME = 'Second'").toInt();
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM CASH WHERE PORTFOLIO_ID = " + QString::number(second)).toInt(), 2);
        QCOMPARE(FDb->Scalar("SELECT RECEIPT FROM CASH WHERE DESCRIPTION = 'Opening Balance'").toDouble(), 1000.0);
        QCOMPARE(FDb->Scalar("SELECT DATE_ FROM CASH WHERE DESCRIPTION = 'Opening Balance'").toDate(), QDate(2020, 2, 1));
        QVERIFY(FDb->Scalar("SELECT COUNT(*) FROM CASH WHERE PAYMENT IS NULL AND BALANCE IS NULL AND DESCRIPTION = 'Short record'").toInt() == 1);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM POSITIONS WHERE PORTFOLIO_ID = " + QString::number(second)).toInt(), 2);
        QCOMPARE(FDb->Scalar("SELECT PORTFOLIO_ID || ':' || SYMBOL_ || ':' || PRICE FROM TRANSACTIONS").toString(),
                 QString::number(second) + ":VOD:1.5000");
        QCOMPARE(FDb->Scalar("SELECT SYMBOL_ FROM DIVIDENDS").toString(), QStringLiteral("VOD"));
        QCOMPARE(Count("WATCH_LIST"), 2);   // the second IBM is refused and logged
        QCOMPARE(Count("URLS"), 1);
        QCOMPARE(Count("EXCHANGES"), 2);
        const QStringList log = LogLines();
        QVERIFY(log.contains(QStringLiteral("PORTFOLIOS Added: %1  Second  PA  ENX").arg(second)));
        bool refused = false;
        for (const QString &l : log)
            refused = refused || l.startsWith("WATCH_LIST Error: ");
        QVERIFY(refused);
        // New keys come from the generators: the next portfolio does not collide.
        TTableCursor &p = *FDb->Module().FDTablePORTFOLIOS;
        p.Append();
        p.FieldByName("PORTFOLIO_NAME").SetAsString("Later");
        p.Post();
        QCOMPARE(Count("PORTFOLIOS"), 3);
    }

    void refusalWhenPortfoliosExist_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("yes deletes the file") << int(mrYes) << false;
        QTest::newRow("no keeps it") << int(mrNo) << true;
    }
    void refusalWhenPortfoliosExist()
    {
        QFETCH(int, answer);
        QFETCH(bool, fileKept);
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (1, 'Mine')");
        WriteExport(ExportFixture("another-portfolio"));
        FMessages->Answers << answer;
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import file exists. If you have sucessfully imported your data, you should delete this file. Delete it now?" });
        QCOMPARE(QFile::exists(ImportFilePath()), fileKept);
        QCOMPARE(Count("PORTFOLIOS"), 1);
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
        QVERIFY(!QFile::exists(DataFolder + "ImportLog.txt"));
    }

    void fatalErrorsLeaveNothingBehind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");   // part of the message
        const auto utf16 = [](const QString &AText) {
            return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
        };
        QByteArray random(4096, '\0');
        QRandomGenerator rng(42);
        for (char &c : random)
            c = char(rng.bounded(256));
        QTest::newRow("random bytes") << random << "";
        QTest::newRow("unconvertible value") << utf16(ExportFixture("unreadable-date")) << "not a date";
        QTest::newRow("odd byte count") << QByteArray("\xFF\xFE\x41", 3) << "odd number of bytes";
        // An empty file once emptied the settings and the exchanges and reported success.
        const QString whole = ExportFixture("portfolios-with-rows");
        QTest::newRow("empty file") << QByteArray() << "the file is empty";
        QTest::newRow("byte-order mark alone") << QByteArray("\xFF\xFE") << "the file is empty";
        QTest::newRow("plain text") << utf16("Hello, world") << "no complete record";
        QTest::newRow("data before any header") << utf16(Rec({ "XX", "A" }) + whole) << "does not begin with a header";
        QTest::newRow("header without columns") << utf16(Rec({ "SE" }) + Rec({ "EX", "YAHOO" })) << "names no columns";
        QTest::newRow("header of values") << utf16(Rec({ "SE", "Not a column" }) + whole) << "where a column name belongs";
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("lone high surrogate") << utf16(QString(whole).replace("Second", QString("Second") + high)) << "lone surrogate";
        QTest::newRow("lone low surrogate") << utf16(QString(whole).replace("Second", QString(low) + "Second")) << "lone surrogate";
    }
    void fatalErrorsLeaveNothingBehind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QDir().mkpath(QFileInfo(ImportFilePath()).path());
        QFile f(ImportFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            DataImport();
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        }
        QVERIFY(!FMessages->Shown.contains("Import complete!"));
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
        QCOMPARE(Count("PORTFOLIOS"), 0);
        QCOMPARE(Count("CASH"), 0);
        QVERIFY(Count("EXCHANGES") > 10);
        QVERIFY(QFile::exists(ImportFilePath()));
        QVERIFY(!QFile::exists(DataFolder + "ImportLog.txt"));
        // The cursors show the database as it is, and it stays usable.
        TTableCursor &settings = *FDb->Module().FDTableSETTINGS;
        if (settings.Active())
            QCOMPARE(settings.RecordCount(), 1);
        QCOMPARE(FDb->Module().FDTablePORTFOLIOS->RecordCount(), 0);
        settings.Open();
        WriteSetting("A", "B", "C");
        QCOMPARE(Count("SYSTEM_SETTINGS"), 2);
    }

    void unconvertibleValueNamesRecordAndColumn_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("where");
        QTest::newRow("impossible date") << "impossible-date" << "(CA), column DATE_";
        // Too large for the column: refused rather than stored as another number.
        QTest::newRow("integer out of range") << "integer-out-of-range" << "(WL), column INVESTMENT_TYPE";
    }
    void unconvertibleValueNamesRecordAndColumn()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, where);
        WriteExport(ExportFixture(fixture));
        try {
            DataImport();
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QVERIFY2(e.Message().contains(where), qPrintable(e.Message()));
        }
        QCOMPARE(Count("WATCH_LIST"), 0);
    }

    // Offline, positions in another currency than their portfolio's cannot be valued: they are
    // imported all the same, with the figures the file gives, and the import completes.
    void unreachableRatesDropNoRow()
    {
        TCurrencyConverter converter;
        InstallCurrencyConversions(&converter);
        const auto uninstall = qScopeGuard([] { SetCurrencyConversions({}); });
        WriteExport(ExportFixture("unreachable-rates").replace(QStringLiteral("RATES_HOST"), UnusedLocalAddress()));
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        const QList<std::tuple<QString, double, double>> figures{ { "AAPL", 1200, 200 }, { "MSFT", 1600, 100 }, { "VOD", 70, -30 } };
        QCOMPARE(Count("POSITIONS"), int(figures.size()));
        for (const auto &[symbol, value, gain] : figures) {
            const QString where = " FROM POSITIONS WHERE SYMBOL_ = '" + symbol + "'";
            QCOMPARE(FDb->Scalar("SELECT MARKET_VALUE" + where).toDouble(), value);
            QCOMPARE(FDb->Scalar("SELECT GAIN" + where).toDouble(), gain);
        }
        QCOMPARE(Count("TRANSACTIONS"), 1);
        QVERIFY(!QFile::exists(ImportFilePath()));
        const QStringList log = LogLines();
        QVERIFY(log.filter(" Error: ").isEmpty());
        QCOMPARE(log.filter(QRegularExpression("^POSITIONS Note: Exchange rates unavailable: .* kept")).size(), 1);
        QCOMPARE(log.filter("POSITIONS Added: ").size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDataImport)
#include "tst_dataimport.moc"
