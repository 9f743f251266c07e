/*
 * Tests the import of an export file: UTF-16 text written to ImportFilePath, with or without a
 * byte-order mark, read into a fresh test database. init gives every test a new database, a fresh
 * set of scripted messages and one seeded SYSTEM_SETTINGS row, and cleanup deletes the import
 * file. Each test writes a fixture, calls DataImport, and then checks the messages shown, row
 * counts, ImportLog.txt and whether the file survived. grammar drives TDataImporter's reader
 * directly.
 */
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
    // Example: Rec({"SE", "A"}) gives "~SE|,~A|,|/,", where "|/," closes the record.
    return s + QStringLiteral("|/,");
}

// An export file under tests/data/import, one record per line for reading: the line breaks are
// not part of the file.
QString ExportFixture(const QString &AName)
{
    // Newlines are removed because the real format has none between records.
    return QString::fromUtf8(DataFile(QStringLiteral("import/%1.txt").arg(AName))).remove(QLatin1Char('\n'));
}

} // namespace

class TestDataImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Records each message shown and hands out the queued Answers to questions.
    std::unique_ptr<TScriptedMessages> FMessages;
    // Set as XDG_DATA_HOME in initTestCase, so paths derived from that variable point into this
    // temporary folder.
    QTemporaryDir FHome;

    // Writes the text's UTF-16 code units in host byte order (size() * 2 bytes), preceded by FF FE
    // unless AByteOrderMark is false. mkpath is needed because the folder may not exist yet.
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
        // Empty lines, including one after a trailing newline, are dropped.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void SeedExisting()
    {
        // The one existing settings row; tests check whether it survives or is replaced.
        FDb->Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'FormMain', 'Top', '5')");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        // Fixes the default locale, so locale-dependent text in these tests does not vary with the
        // machine.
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
        // One well-formed record, with an empty third field, followed by "~XX|,tail", which has no
        // record terminator.
        TDataImporter r(Rec({ "SE", "A", "", "B" }) + QStringLiteral("~XX|,tail"), [](const QString &) {});
        QCOMPARE(r.NextType(), QStringLiteral("SE"));
        r.ReadImportRecord();
        // The current record excludes its "|/," terminator.
        QCOMPARE(r.CurrentRecord(), QStringLiteral("~SE|,~A|,~|,~B|,"));
        // Each field is returned without its leading '~' and its trailing "|,".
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
        // With no file, nothing is shown and the seeded row is untouched.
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
        WriteExport(ExportFixture("settings-and-exchanges"), byteOrderMark);
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        // Still one row, but it is the imported one: the seeded FormMain/Top is gone (the -1
        // default comes back), and ViewFilter reads 2.
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
        QCOMPARE(ReadSettingInt("Settings", "ViewFilter", 0), 2);
        QCOMPARE(ReadSettingInt("FormMain", "Top", -1), -1);
        QCOMPARE(Count("EXCHANGES"), 1);
        QCOMPARE(Count("PORTFOLIOS"), 0);
        // A completed import deletes its file.
        QVERIFY(!QFile::exists(ImportFilePath()));
        const QStringList log = LogLines();
        QCOMPARE(log.first(), "Importing data " + ImportFilePath());
        // Log format: the table, "Added:", then the key fields joined by two spaces.
        QVERIFY(log.contains("SYSTEM_SETTINGS Added: Default  Default  Settings"));
        QCOMPARE(log.last(), QStringLiteral("Import Complete"));
    }

    void portfoliosWithTheirRows()
    {
        WriteExport(ExportFixture("portfolios-with-rows"));
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        QCOMPARE(Count("PORTFOLIOS"), 2);
        // IDs are assigned during import, so the test looks up Second's ID instead of assuming the
        // file's.
        const int second = FDb->Scalar("SELECT ID FROM PORTFOLIOS WHERE PORTFOLIO_NAME = 'Second'").toInt();
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM CASH WHERE PORTFOLIO_ID = " + QString::number(second)).toInt(), 2);
        QCOMPARE(FDb->Scalar("SELECT RECEIPT FROM CASH WHERE DESCRIPTION = 'Opening Balance'").toDouble(), 1000.0);
        QCOMPARE(FDb->Scalar("SELECT DATE_ FROM CASH WHERE DESCRIPTION = 'Opening Balance'").toDate(), QDate(2020, 2, 1));
        // A record with fewer fields leaves the remaining columns NULL.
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
        // A further append must get a fresh key, which shows the generators moved past the
        // imported IDs.
        p.Append();
        p.FieldByName("PORTFOLIO_NAME").SetAsString("Later");
        p.Post();
        QCOMPARE(Count("PORTFOLIOS"), 3);
    }

    void refusalWhenPortfoliosExist_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fileKept");
        // The user's answer to the delete question decides only the file's fate; nothing is
        // imported either way.
        QTest::newRow("yes deletes the file") << int(mrYes) << false;
        QTest::newRow("no keeps it") << int(mrNo) << true;
    }
    void refusalWhenPortfoliosExist()
    {
        QFETCH(int, answer);
        QFETCH(bool, fileKept);
        // An existing portfolio makes the import refuse before reading, so the question is the
        // only message.
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (1, 'Mine')");
        WriteExport(ExportFixture("another-portfolio"));
        FMessages->Answers << answer;
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import file exists. If you have sucessfully imported your data, you should delete this file. Delete it now?" });
        QCOMPARE(QFile::exists(ImportFilePath()), fileKept);
        QCOMPARE(Count("PORTFOLIOS"), 1);
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
        // A refused import writes no log.
        QVERIFY(!QFile::exists(DataFolder + "ImportLog.txt"));
    }

    void fatalErrorsLeaveNothingBehind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray random(4096, '\0');
        // Fixed seed: the same bytes on every run, so a failure can be repeated.
        QRandomGenerator rng(42);
        for (char &c : random)
            c = char(rng.bounded(256));
        QTest::newRow("random bytes") << random;
        const QString bad = ExportFixture("unreadable-date");
        // Raw UTF-16 with no byte-order mark.
        QTest::newRow("unconvertible value") << QByteArray(reinterpret_cast<const char *>(bad.utf16()), bad.size() * 2);
        // A mark followed by one byte, which cannot form a whole UTF-16 unit.
        QTest::newRow("odd byte count") << QByteArray("\xFF\xFE\x41", 3);
    }
    void fatalErrorsLeaveNothingBehind()
    {
        QFETCH(QByteArray, bytes);
        QDir().mkpath(QFileInfo(ImportFilePath()).path());
        QFile f(ImportFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Every case must end with an Exception out of DataImport.
        QVERIFY_THROWS_EXCEPTION(Exception, DataImport());
        QCOMPARE(Count("SYSTEM_SETTINGS"), 1);
        QCOMPARE(Count("PORTFOLIOS"), 0);
        QCOMPARE(Count("CASH"), 0);
        // A completed import leaves only the file's exchanges, as settingsAndExchangesOnly shows
        // with one. More than ten here means the database's own list was never replaced.
        QVERIFY(Count("EXCHANGES") > 10);
        // The file is kept for another attempt, and no log is left.
        QVERIFY(QFile::exists(ImportFilePath()));
        QVERIFY(!QFile::exists(DataFolder + "ImportLog.txt"));
        // The cursors show the database as it is, and it stays usable.
        TTableCursor &settings = *FDb->Module().FDTableSETTINGS;
        // The settings cursor may be closed after the failure; if it is open, it must show the one
        // real row.
        if (settings.Active())
            QCOMPARE(settings.RecordCount(), 1);
        QCOMPARE(FDb->Module().FDTablePORTFOLIOS->RecordCount(), 0);
        // Reopening and writing a setting shows that the database accepts writes after the
        // failure.
        settings.Open();
        WriteSetting("A", "B", "C");
        QCOMPARE(Count("SYSTEM_SETTINGS"), 2);
    }

    void unconvertibleValueNamesRecordAndColumn_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("where");
        // The message must name the record type in parentheses and the column.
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
        // No watch-list row from the failing file is stored.
        QCOMPARE(Count("WATCH_LIST"), 0);
    }

    // Offline, positions in another currency than their portfolio's cannot be valued: they are
    // imported all the same, with the figures the file gives, and the import completes.
    void unreachableRatesDropNoRow()
    {
        TCurrencyConverter converter;
        InstallCurrencyConversions(&converter);
        // The guard removes the conversions even when a failed QCOMPARE returns early from the
        // test.
        const auto uninstall = qScopeGuard([] { SetCurrencyConversions({}); });
        // The placeholder host becomes an address nothing listens on, so no rate request can
        // succeed.
        WriteExport(ExportFixture("unreachable-rates").replace(QStringLiteral("RATES_HOST"), UnusedLocalAddress()));
        DataImport();
        QCOMPARE(FMessages->Shown, QStringList{ "Import complete!" });
        // Symbol, market value and gain exactly as the file gives them, unconverted.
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
        // One note covers the unavailable rates, not one per position.
        QCOMPARE(log.filter(QRegularExpression("^POSITIONS Note: Exchange rates unavailable: .* kept")).size(), 1);
        QCOMPARE(log.filter("POSITIONS Added: ").size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDataImport)
#include "tst_dataimport.moc"
