// Every reader of outside input, fed mutated inputs (see Fuzz.h): the legacy export reader, the quote
// service's reply, the quote page text, the rate service's reply and settings read as numbers and
// dates. None may crash or hang; each either takes what it can use (figures that are finite and can
// be stored) or says clearly what was wrong, changing nothing.
#include "FakeHttpServer.h"
#include "Fuzz.h"
#include "RecordingProgress.h"
#include "TestDatabase.h"
#include "accounting/CurrencyRules.h"
#include "base/Errors.h"
#include "base/NumberFormat.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabber.h"
#include "store/DataImport.h"
#include "store/Settings.h"
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>

namespace {

// Runs every reader of outside input through RunFuzzCases. Each test slot builds a TFuzzer from a
// name and one of the token lists below, and passes a lambda that feeds one input to a reader. The
// lambda returns an empty string when the outcome is acceptable, or a description of the problem,
// which QVERIFY2 then reports. initTestCase must run first: it puts the database lock and data
// home in temporary directories, opens the test database with asynchronous writes, and points the
// quote and rate hosts at one fake HTTP server whose replies each case replaces. Tokens turns C
// strings into byte arrays for the lists.
QList<QByteArray> Tokens(std::initializer_list<const char *> ATokens)
{
    QList<QByteArray> list;
    for (const char *t : ATokens)
        list << QByteArray(t);
    return list;
}

// Fragments for mutating JSON replies, shared by the quote-reply and rate-reply tests: structural
// punctuation, literals, non-finite and overflowing numbers, numbers inside quotes, escapes, raw
// bytes and key names such as regularMarketPrice and rates.
const QList<QByteArray> KJsonTokens = Tokens({
    "{", "}", "[", "]", "\"", ":", ",", "null", "true", "false", "NaN", "-NaN", "Infinity", "-Infinity", "-0", "1e400", "-1e400",
    "1e-400", "5e11", "-5.25", "0", "1e-300", "9223372036854775807", "2147483648", "-2147483649", "\"NaN\"", "\"1e999\"",
    "\"-5.25\"", "\"\"", "\\u0000", "\\ud800", "\\udc00x", "\xC3\x28", "\xF0\x9F\x98\x80", "\xFF", "\"regularMarketPrice\":",
    "\"regularMarketChange\":", "\"quoteType\":", "\"currency\":", "\"GBp\"", "\"longName\":", "\"shortName\":", "\"result\":",
    "\"quote\":", "\"optionChain\":", "\"earningsTimestamp\":", "\"marketCap\":", "\"trailingPE\":", "\"rates\":", "\"USD\":",
    "\"EUR\":", "{\"a\":", "[[", "<html>", "</html>" });

// Fragments for quote page text: the store markers and raw/fmt pairs the page reader splits on,
// summary key names, numbers too large or malformed to parse, single letters, escapes and raw
// bytes.
const QList<QByteArray> KPageTokens = Tokens({
    "\"QuoteSummaryStore\":{", "\"FinanceConfigStore\":{", "\"quoteType\":{\"exchange\":", "\"raw\":", ",\"fmt\"", ":\"", "\"",
    "{", "}", "{}", "\"yield\"", "\"dividendYield\"", "\"lastFiscalYearEnd\"", "\"regularMarketPrice\"", "\"marketCap\"",
    "\"trailingPE\"", "\"currency\"", "\"sector\"", "\"longBusinessSummary\"", "\"shortName\"", "\"longName\"", "\"symbol\"",
    "99999999999999999999", "9999999999999", "-99999999999999", "1e308", "2.5E9", "-", ".", "--1", "1.2.3", "M", "B", "T",
    "\\\"", "\\u002F", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xED\xA0\x80" });

// Fragments for the legacy export: separators, two-letter codes, column names, out-of-range
// numbers, impossible dates and raw bytes.
const QList<QByteArray> KExportTokens = Tokens({
    "|,", "|/,", "~", "||", "SE", "EX", "PF", "CA", "PO", "TR", "DV", "WL", "UR", "ID", "PORTFOLIO_ID", "DATE_", "QUANTITY",
    "CASH", "SYMBOL_", "INVESTMENT_TYPE", "99999999999", "-1", "1e400", "1e30", "31/31/2020", "2020-02-30", "0000-01-01",
    "99999-01-01", "1,234.5", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF\xFE", "\x00\xD8", "\x00\xDC" });

// Fragments for setting text: digits, signs, separators, yes/no words, values at and just past the
// 32-bit integer limits, and non-ASCII characters.
const QList<QByteArray> KSettingTokens = Tokens({
    "0", "1", "9", "-", "+", ".", ",", " ", "e", "E", "x", "0x", "Yes", "yes", "No", "2147483647", "2147483648", "-2147483648",
    "99999999999999999999", "/", "31", "12", "2024", "1e308", "\xC2\xA0", "\xD9\xA3", "\xEF\xBC\x91", "\xF0\x9F\x98\x80" });

// A figure a position row can hold: finite (the columns are decimals of 18 digits).
bool Usable(double AValue)
{
    // Rejects only NaN and the infinities; a finite but huge value such as 1e308 passes here, and
    // whether it fits the column is left to WriteProblem.
    return std::isfinite(AValue);
}

QString FiguresProblem(const TStockQuote &AQuote)
{
    // Checks eleven figures in turn and reports the first one that is NaN or infinite, so a quote
    // with several bad figures names only one.
    for (double v : { AQuote.Price, AQuote.Change, AQuote.Volume, AQuote.PE, AQuote.FwdPE, AQuote.PBook, AQuote.EPS,
                      AQuote.FwdEPS, AQuote.DivYield, AQuote.MkCap, AQuote.FYear })
        if (!Usable(v))
            return QStringLiteral("a figure that is not a number: %1").arg(v);
    // Empty means every listed figure is finite.
    return QString();
}

} // namespace

// QtTest runs the slots in declaration order, so settingsAndValues runs after legacyExportFile.
// FDb is released in cleanupTestCase after FMessages; FServer is owned through its QObject parent;
// the two temporary directories live as long as the object.
class TestFuzz : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TScriptedMessages> FMessages;
    TFakeHttpServer *FServer = nullptr;
    QTemporaryDir FHome;
    QTemporaryDir FLock;

    // Valid only after initTestCase has created FDb.
    TDataModulePortfolo &M() { return FDb->Module(); }

    // The quote written into a position row, as a write-back would: it must be storable.
    QString WriteProblem(TStockQuote &AQuote)
    {
        // Any Exception from writing the quote back becomes the problem text instead of escaping
        // the case.
        try {
            AQuote.WriteData(false);
        } catch (const Exception &e) {
            return QStringLiteral("the quote's figures cannot be stored: ") + e.Message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // The environment must be set before TTestDatabase is created, so the lock and data files
        // land in the temporary directories.
        QVERIFY(FHome.isValid() && FLock.isValid());
        qputenv("FIREBIRD_LOCK", FLock.path().toUtf8());
        qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
        // Fixes the default locale before anything reads numbers or dates, so the results do not
        // depend on the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        FDb = std::make_unique<TTestDatabase>();
        // Commits need not reach the disk here: thousands of them are made and thrown away.
        QProcess gfix;
        // Runs on the database file before the connections are opened by OpenAll.
        gfix.start(QStringLiteral("gfix"), { QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                             QStringLiteral("sysdba"), FDb->DatabasePath() });
        // Waits up to 60 seconds; a missing gfix, a timeout or a non-zero exit code fails the
        // whole test case.
        QVERIFY(gfix.waitForFinished(60000) && gfix.exitCode() == 0);
        FDb->OpenAll();
        FMessages = std::make_unique<TScriptedMessages>();
        FServer = new TFakeHttpServer(this);
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FServer->BaseUrl());
        // The fallback host is the same server under /alt, so quoteServiceReply can answer both
        // hosts with the same mutated input.
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, FServer->BaseUrl() + "/alt");
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, FServer->BaseUrl());
        // A fixed, well-formed GBP reply keeps conversions into the portfolio currency working;
        // rateServiceReply asks for other bases so that it never replaces this one.
        FServer->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25,"EUR":1.17,"JPY":195}})"));
        // One portfolio and one GBP position FZ of 100 units give the quote tests a row to write
        // into; legacyExportFile deletes both.
        TTableCursor &p = *M().FDTablePORTFOLIOS;
        p.Append();
        p.FieldByName("PORTFOLIO_NAME").SetAsString("Fuzz");
        p.FieldByName("CURRENCY_CODE").SetAsString("GBP");
        p.Post();
        TTableCursor &q = *M().FDTablePOSITIONS;
        q.Append();
        q.FieldByName("SYMBOL_").SetAsString("FZ");
        q.FieldByName("CURRENCY_CODE").SetAsString("GBP");
        q.FieldByName("QUANTITY").SetAsFloat(100);
        q.Post();
    }
    void cleanupTestCase()
    {
        // The messages go before the database, reversing the order in which they were made.
        FMessages.reset();
        FDb.reset();
    }
    // Clears the captured messages before every slot.
    void init() { FMessages->Shown.clear(); }

    void quoteServiceReply()
    {
        TFuzzer fuzzer(QStringLiteral("quote-reply"), KJsonTokens);
        TQuoteGrabber book;
        TRecordingProgress log;
        book.SetDataSet(M().FDTablePOSITIONS);
        book.SetPricesProgressDlg(&log);
        book.SetRequestTimeout(10000);
        InstallCurrencyConversions(book.CurrencyConverter());
        // One quote is added once and reused; each case resets it below.
        TStockQuote *quote = book.QuoteAdd("FZ", itEquity, "GBP");
        const QString problem = RunFuzzCases(fuzzer, [&](const QByteArray &AInput) -> QString {
            // Both hosts get the same reply, so the fallback cannot hide a bad primary reply.
            FServer->SetReply("/v7/finance/options/FZ", TFakeReply::Json(AInput));
            FServer->SetReply("/alt/v7/finance/options/FZ", TFakeReply::Json(AInput));
            quote->ClearData();
            quote->InvestmentType = itEquity;
            quote->CurrencyCode = "GBP";
            // 7.5 serves as a marker: a failed update that leaves any other price has changed the
            // quote.
            quote->Price = 7.5;
            log.Lines.clear();
            FMessages->Shown.clear();
            book.UpdatePrice(quote);
            // A failure must leave the price alone and leave a trace, either a progress line or a
            // shown message.
            if (!quote->UpdateSuccess) {
                if (quote->Price != 7.5)
                    return QStringLiteral("a quote that failed was changed");
                if (log.Lines.isEmpty() && FMessages->Shown.isEmpty())
                    return QStringLiteral("a quote failed without a word");
                return QString();
            }
            const QString figures = FiguresProblem(*quote);
            // A success must have finite figures, and those figures must also be storable in the
            // position row.
            return figures.isEmpty() ? WriteProblem(*quote) : figures;
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void quotePageText()
    {
        TFuzzer fuzzer(QStringLiteral("quote-page"), KPageTokens);
        TQuoteGrabber book;
        book.SetDataSet(M().FDTablePOSITIONS);
        InstallCurrencyConversions(book.CurrencyConverter());
        TStockQuote *quote = book.QuoteAdd("FZ", itEquity, "GBP");
        const QString problem = RunFuzzCases(fuzzer, [&](const QByteArray &AInput) -> QString {
            QString head, tail, name, symbol;
            TInvestmentType type = itUnknown;
            // No server is involved: the page text is split into head and tail, and those parts
            // are passed directly to the static readers.
            TQuoteGrabberBase::SplitQuotePageText(QString::fromUtf8(AInput), head, tail);
            // The identity results are discarded; this call only has to return without crashing or
            // hanging.
            TQuoteGrabberBase::ReadQuoteIdentity(tail, name, symbol, type);
            quote->ClearData();
            TQuoteGrabberBase::ReadQuoteSummary(quote, tail, head);
            const QString figures = FiguresProblem(*quote);
            return figures.isEmpty() ? WriteProblem(*quote) : figures;
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void rateServiceReply()
    {
        TFuzzer fuzzer(QStringLiteral("rate-reply"), KJsonTokens);
        TCurrencyConverter converter;
        converter.SetRequestTimeout(10000);
        int turn = 0;
        const QString problem = RunFuzzCases(fuzzer, [&](const QByteArray &AInput) -> QString {
            // A base other than the cached one, so that every case asks the service.
            const QString base = ++turn % 2 ? QStringLiteral("EUR") : QStringLiteral("USD");
            FServer->SetReply("/latest?base=" + base, TFakeReply::Json(AInput));
            try {
                converter.SetBaseCurrencyCode(base);
            } catch (const ERatesUnavailable &e) {
                // A refusal must give a reason and must leave the previous base in place.
                if (e.Reason().isEmpty() || converter.BaseCurrencyCode() == base)
                    return QStringLiteral("refused rates without a reason, or kept them");
                return QString();
            }
            // Every currency in the table, plus GBp and XXX, must give a finite, positive rate.
            for (const QString &code : converter.Currencies().keys() + QStringList{ "GBp", "XXX" }) {
                const double rate = converter.GetRate(code);
                if (!std::isfinite(rate) || rate <= 0)
                    return QStringLiteral("rate %1 of %2").arg(rate).arg(code);
                try {
                    // Converting 1000 either way may fail only with an out-of-range message; any
                    // other EConvertError is reported.
                    const TMoney v = converter.ToPortfolioCurrency(base, code, TMoney::FromDouble(1000));
                    const TMoney w = converter.ToCurrencyPrice(base, code, TMoney::FromDouble(1000));
                    Q_UNUSED(v);
                    Q_UNUSED(w);
                } catch (const EConvertError &e) {
                    if (!e.Message().contains(QLatin1String("out of range")))
                        return QStringLiteral("converting with rate %1: %2").arg(rate).arg(e.Message());
                }
            }
            return QString();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void legacyExportFile()
    {
        TFuzzer fuzzer(QStringLiteral("export"), KExportTokens);
        // What the tables hold before each case, to be put back after an import and compared after a refusal.
        const QStringList tables{ "SYSTEM_SETTINGS", "EXCHANGES", "PORTFOLIOS", "CASH", "POSITIONS", "TRANSACTIONS",
                                  "DIVIDENDS", "WATCH_LIST", "URLS" };
        // Gives one comparable string such as "CASH 0, POSITIONS 0, …" covering all nine tables.
        const auto counts = [&] {
            QStringList c;
            for (const QString &t : tables)
                c << t + ' ' + FDb->Scalar("SELECT COUNT(*) FROM " + t).toString();
            return c.join(", ");
        };
        // Closes every cursor of the connection, so the import and the direct SQL statements run
        // with no cursor left open.
        const auto closeAll = [&] {
            for (TTableCursor *c : M().FDConnection1->Cursors())
                c->Close();
        };
        // Removes the rows added in initTestCase, so the baseline is the state the import must
        // restore on refusal.
        closeAll();
        for (const char *t : { "PORTFOLIOS", "POSITIONS" })
            FDb->Exec(QStringLiteral("DELETE FROM %1").arg(t));
        // Copies the settings and exchanges aside, because each successful case deletes those
        // tables and refills them from these copies.
        FDb->Exec("CREATE TABLE FUZZ_SETTINGS_SAVED (USER_ID VARCHAR(10), COMPONENT VARCHAR(40), SECTION VARCHAR(80), "
                  "ITEM VARCHAR(50), SETTING VARCHAR(255))");
        FDb->Exec("INSERT INTO FUZZ_SETTINGS_SAVED SELECT USER_ID, COMPONENT, SECTION, ITEM, SETTING FROM SYSTEM_SETTINGS");
        FDb->Exec("CREATE TABLE FUZZ_EXCHANGES_SAVED (YAHOO VARCHAR(10), TRADINGVIEW VARCHAR(10))");
        FDb->Exec("INSERT INTO FUZZ_EXCHANGES_SAVED SELECT YAHOO, TRADINGVIEW FROM EXCHANGES");
        const QString before = counts();
        // Creates the folder the export file is written to.
        QDir().mkpath(QFileInfo(ImportFilePath()).path());
        int imported = 0, refused = 0;
        const QString problem = RunFuzzCases(fuzzer, [&](const QByteArray &AInput) -> QString {
            // Inputs in UTF-16 go as they are; the others are text to be written as an export would be.
            QByteArray bytes = AInput;
            // Input that already starts with FF FE is written unchanged, and empty input is
            // written as an empty file. Other input is decoded as UTF-8 and written as FF FE
            // followed by its UTF-16 code units in host byte order, for example "ab" as FF FE 61
            // 00 62 00 on a little-endian host.
            if (!AInput.startsWith("\xFF\xFE") && !AInput.isEmpty()) {
                const QString text = QString::fromUtf8(AInput);
                bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            }
            QFile f(ImportFilePath());
            // A short write counts as a problem, not as an import result.
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return QStringLiteral("cannot write the export file");
            f.close();
            FMessages->Shown.clear();
            closeAll();
            try {
                // DataImport reads the file at ImportFilePath; any Exception means the import was
                // refused.
                DataImport();
            } catch (const Exception &e) {
                // A refusal must give a non-blank reason, leave every table count as it was, and
                // keep the file.
                ++refused;
                closeAll();
                if (e.Message().trimmed().isEmpty())
                    return QStringLiteral("refused without a reason");
                if (counts() != before)
                    return QStringLiteral("a refused import changed the tables (%1): %2").arg(counts(), e.Message());
                if (!QFile::exists(ImportFilePath()))
                    return QStringLiteral("a refused import removed the file");
                return QString();
            }
            ++imported;
            closeAll();
            // An accepted import must show "Import complete!" and remove the file.
            if (!FMessages->Shown.contains(QStringLiteral("Import complete!")) || QFile::exists(ImportFilePath()))
                return QStringLiteral("an import ended without its message, or kept the file");
            // Empties every table the import fills, then restores the saved settings and
            // exchanges, so the counts match the baseline again.
            for (const char *t : { "PORTFOLIOS", "CASH", "POSITIONS", "TRANSACTIONS", "DIVIDENDS", "WATCH_LIST", "URLS",
                                   "SYSTEM_SETTINGS", "EXCHANGES" })
                FDb->Exec(QStringLiteral("DELETE FROM %1").arg(t));
            FDb->Exec("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) SELECT * FROM FUZZ_SETTINGS_SAVED");
            FDb->Exec("INSERT INTO EXCHANGES (YAHOO, TRADINGVIEW) SELECT * FROM FUZZ_EXCHANGES_SAVED");
            return QString();
        });
        // Prints how many cases were accepted and how many were refused.
        qInfo("%d imports taken whole, %d refused", imported, refused);
        QFile::remove(ImportFilePath());
        // Reopens the tables for the slot that follows, since closeAll left them closed.
        FDb->OpenAll();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void settingsAndValues()
    {
        TFuzzer fuzzer(QStringLiteral("settings"), KSettingTokens);
        FDb->OpenAll();
        TTableCursor &cash = *M().FDTableCASH;
        const QString problem = RunFuzzCases(fuzzer, [&](const QByteArray &AInput) -> QString {
            const QString text = QString::fromUtf8(AInput);
            try {
                // Storing any text must succeed; an exception here is a problem in its own right.
                WriteSetting("Fuzz", "Value", text);
            } catch (const Exception &e) {
                return QStringLiteral("cannot store a setting: ") + e.Message();
            }
            try {
                // Reading as an integer may fail only with an EConvertError; nothing else is
                // caught.
                ReadSettingInt("Fuzz", "Value", 0);
            } catch (const EConvertError &e) {
                // The store keeps 255 characters: the message quotes what it holds.
                const QString stored = ReadSetting("Fuzz", "Value", QString());
                // Only the first 40 characters of the trimmed stored value must appear in the
                // message, along with the section name.
                if (!e.Message().contains(QLatin1String("Fuzz")) || !e.Message().contains(stored.trimmed().left(40)))
                    return QStringLiteral("an unreadable setting not named: ") + e.Message();
            }
            // The yes/no read has no handler, so any exception it throws leaves this lambda.
            ReadSettingBool("Fuzz", "Value", false);
            // Numbers and dates as the import and the entry fields read them.
            double number = 0;
            // Text that TryStrToFloat accepts must give a finite number; text it rejects is not
            // checked further.
            if (TryStrToFloat(text, number) && !std::isfinite(number))
                return QStringLiteral("a number that is not finite");
            // An invalid date is acceptable; a valid one must have a year from 1 to 9999.
            const QDate date = StrToDateOrInvalid(text);
            if (date.isValid() && (date.year() < 1 || date.year() > 9999))
                return QStringLiteral("a date the database cannot hold: year %1").arg(date.year());
            // Sets the same text into a date, a receipt and an id column of a new cash row; each
            // conversion error must quote the text's first 40 trimmed characters.
            cash.Append();
            for (const char *column : { "DATE_", "RECEIPT", "ID" }) {
                try {
                    cash.FieldByName(column).SetAsString(text);
                } catch (const EConvertError &e) {
                    if (!e.Message().contains(text.trimmed().left(40))) {
                        // Cancels before returning, so the insert is not left pending into the
                        // next case.
                        cash.Cancel();
                        return QStringLiteral("an unreadable %1 not named: %2").arg(column, e.Message());
                    }
                }
            }
            // The row is never posted, so the CASH table is left unchanged by every case.
            cash.Cancel();
            return QString();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestFuzz)
#include "tst_fuzz.moc"
