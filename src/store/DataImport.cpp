/*
 * Reads a UTF-16 export file into the empty portfolio database inside one transaction. DataImport
 * decodes the file and drives a TDataImporter in the file's fixed record order: settings and
 * exchanges, then each portfolio with its cash, positions, transactions and dividends, then the
 * watch list and URLs. TDataImporter consumes FText from the front. ReadImportRecord cuts one
 * record into FRecord, ReadImportField cuts fields off that record, and NextType peeks at the type
 * of the next record. Each header record supplies the column names used by the data records of its
 * type that follow.
 */
#include "DataImport.h"
#include "DataModule.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <utility>

namespace {

// Empty unless SetImportLogWindowFactory was called; DataImport then only collects the log.
TImportLogWindowFactory GLogWindowFactory;

// Records are split on the first terminator and fields within a record on the second.
const QString KRecordEnd = QStringLiteral("|/,");
const QString KFieldEnd = QStringLiteral("|,");

void PostWithoutRules(TTableCursor &ACursor)
{
    // The BeforePost handler is taken out for this one Post, and the scope guard restores it even
    // when Post throws.
    const TTableCursor::TEvent rule = std::exchange(ACursor.BeforePost, nullptr);
    const auto restore = qScopeGuard([&] { ACursor.BeforePost = rule; });
    ACursor.Post();
}

QString DecodeExportFile(const QByteArray &ABytes)
{
    QByteArray bytes = ABytes;
    // A leading byte-order mark is dropped. The rest must be whole 16-bit units, so an odd byte
    // count is refused before decoding.
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    if (bytes.size() % 2 != 0)
        throw Exception(QStringLiteral("The import file is not UTF-16 text (odd number of bytes)."));
    // The error check after decoding turns malformed UTF-16 into an exception, so replacement
    // characters are not imported.
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Exception(QStringLiteral("The import file is not UTF-16 text."));
    return text;
}

} // namespace

void SetImportLogWindowFactory(TImportLogWindowFactory AFactory)
{
    GLogWindowFactory = std::move(AFactory);
}

QString ImportFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/KivoPortfolio/PORTFOLIO.export");
}

TDataImporter::TDataImporter(const QString &AText, const std::function<void(const QString &)> &ALog)
    : FText(AText), FLog(ALog)
{
}

void TDataImporter::ReadImportRecord()
{
    if (FText.isEmpty()) {
        FRecord.clear();
        return;
    }
    // Counts every record read, headers included, and is quoted in conversion errors.
    ++FRecordNumber;
    const int p = FText.indexOf(KRecordEnd);
    if (p < 0) {
        FRecord.clear();
        FText.remove(0, 2);
        return;
    }
    FRecord = FText.left(p);
    FText.remove(0, p + KRecordEnd.size());
}

QString TDataImporter::ReadImportField()
{
    const int p = FRecord.indexOf(KFieldEnd);
    // Without a terminator, one character is dropped and an empty value is returned, so a loop
    // that reads until the record is empty always advances.
    if (p < 0) {
        FRecord.remove(0, 1);
        return QString();
    }
    // One leading character, then the value up to the field's end.
    const QString value = FRecord.mid(1, qMax(0, p - 1));
    // Example: for the record "x12|,rest", p=3, the value is "12" and "rest" is left.
    FRecord.remove(0, p + KFieldEnd.size());
    return value;
}

void TDataImporter::ReadImportHeader(const QString &AType, QStringList &ANames)
{
    ANames.clear();
    // When the next record is of another type, nothing is consumed and ANames stays empty.
    if (NextType() != AType)
        return;
    ReadImportRecord();
    FLog(AType + QStringLiteral(" Header record: ") + FRecord);
    // The first field is skipped; the remaining fields are the column names, in file order.
    ReadImportField();
    while (!FRecord.isEmpty())
        ANames << ReadImportField();
}

QString TDataImporter::ImportRecords(const QString &AType, TTableCursor &ACursor, const QStringList &ANames, bool ADelete)
{
    if (!ACursor.Active())
        ACursor.Open();
    if (ADelete) {
        // With ADelete, rows are deleted from the last one until the table is empty.
        while (!ACursor.IsEmpty()) {
            ACursor.Last();
            ACursor.Delete();
        }
    }
    const QString generatorKey = ACursor.GeneratorKey();
    while (NextType() == AType) {
        ReadImportRecord();
        // The leading field of a data record is skipped, as in the header, so the values line up
        // with ANames.
        ReadImportField();
        ACursor.Append();
        for (const QString &name : ANames) {
            const QString value = ReadImportField();
            TField *field = ACursor.FindField(name);
            // New keys come from the generators, so later rows never collide with imported ones.
            if (value.isEmpty() || !field || field->FieldName() == generatorKey)
                continue;
            try {
                // PORTFOLIO_ID takes the id of the portfolio imported last instead of the file's
                // value, which links the row to its new parent.
                if (field->FieldName() == QLatin1String("PORTFOLIO_ID"))
                    field->SetAsInteger(FPortfolioID);
                else if (field->Def().Kind == TFieldKind::Integer || field->Def().Kind == TFieldKind::BigInt) {
                    bool ok = false;
                    // Surrounding spaces are accepted and nothing else: " 42 " gives 42, and "4.2"
                    // throws.
                    const qint64 v = value.trimmed().toLongLong(&ok, 10);
                    if (!ok)
                        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
                    field->SetAsInteger(v);
                } else {
                    field->SetAsString(value);
                }
            } catch (const Exception &e) {
                // A value that cannot be stored cancels the appended row and ends the whole
                // import, naming the record number, type and column.
                ACursor.Cancel();
                throw EConvertError(QStringLiteral("Import stopped at record %1 (%2), column %3: %4")
                                        .arg(FRecordNumber).arg(AType, name, e.Message()));
            }
        }
        // A failing Post only skips the row: it is cancelled and logged, and the loop goes on.
        try {
            try {
                if (FServiceUnavailable)
                    PostWithoutRules(ACursor);
                else
                    ACursor.Post();
            } catch (const EServiceUnavailable &e) {
                // A rule of the row needs a service that cannot be reached (a rate to value a
                // position): that is no fault of the row. It keeps the figures the file gives, and
                // so do the rows after it rather than wait on the service again.
                FServiceUnavailable = true;
                FLog(ACursor.TableName() + QStringLiteral(" Note: ") + e.Message()
                     + QStringLiteral(" - the figures of the file are kept and worked out again at the next price update."));
                PostWithoutRules(ACursor);
            }
            QStringList first;
            for (int i = 0; i < qMin(3, ACursor.FieldCount()); ++i)
                first << ACursor.Fields(i).AsString();
            FLog(ACursor.TableName() + QStringLiteral(" Added: ") + first.join(QStringLiteral("  ")));
        } catch (const Exception &e) {
            ACursor.Cancel();
            FLog(ACursor.TableName() + QStringLiteral(" Error: ") + e.Message());
        }
    }
    return NextType();
}

void DataImport()
{
    const QString path = ImportFilePath();
    if (!QFile::exists(path))
        return;
    TDataModulePortfolo &m = *DataModulePortfolo;
    QStringList log;
    std::unique_ptr<TImportLogWindow> window = GLogWindowFactory ? GLogWindowFactory() : nullptr;
    auto addLog = [&](const QString &ALine) {
        log << ALine;
        if (window)
            window->AddLine(ALine);
    };

    m.FDTablePORTFOLIOS->Open();
    m.FDTablePORTFOLIOS->First();
    // Importing into a database that already has portfolios is refused; the user may only choose
    // to delete the file.
    if (!m.FDTablePORTFOLIOS->IsEmpty()) {
        addLog(QStringLiteral("FDTablePORTFOLIOS contains existing records: Aborting import."));
        if (Messages().MessageDlg(QStringLiteral("Import file exists. If you have sucessfully imported your data, you "
                                                 "should delete this file. Delete it now?"),
                                  TMsgDlgType::Information, mbYes | mbNo) == mrYes)
            QFile::remove(path);
        return;
    }
    addLog(QStringLiteral("Importing data ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the import file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    // Decoding runs before the transaction starts, so a malformed file fails without touching the
    // database.
    TDataImporter importer(DecodeExportFile(bytes), addLog);
    addLog(QStringLiteral("Import file read, Bytes: ") + QString::number(bytes.size()));

    {
        // All or nothing: a refused row is skipped, but an error that ends the import undoes it all.
        TTransactionGuard guard(m.FDConnection1);
        QStringList a, b, c, d, e, f;
        // SE and EX records replace the existing settings and exchanges (ADelete true); every
        // other table is appended to.
        importer.ReadImportHeader(QStringLiteral("SE"), a);
        importer.ImportRecords(QStringLiteral("SE"), *m.FDTableSETTINGS, a, true);
        importer.ReadImportHeader(QStringLiteral("EX"), a);
        importer.ImportRecords(QStringLiteral("EX"), *m.FDTableEXCHANGES, a, true);
        // The PF, CA, PO, TR and DV headers are read one after another before any portfolio data,
        // and their names serve every portfolio.
        importer.ReadImportHeader(QStringLiteral("PF"), b);
        importer.ReadImportHeader(QStringLiteral("CA"), c);
        importer.ReadImportHeader(QStringLiteral("PO"), d);
        importer.ReadImportHeader(QStringLiteral("TR"), e);
        importer.ReadImportHeader(QStringLiteral("DV"), f);
        // next starts as PF so the first portfolio is read. Each pass imports one run of PF
        // records and then its CA records, followed by PO, TR and DV groups while the next record
        // is PO.
        QString next = QStringLiteral("PF");
        while (next == QLatin1String("PF")) {
            importer.ImportRecords(QStringLiteral("PF"), *m.FDTablePORTFOLIOS, b, false);
            // The id is read from the current row of the portfolios cursor after the PF run and is
            // stamped on that portfolio's child rows.
            importer.FPortfolioID = m.FDTablePORTFOLIOS->FieldByName(ColumnNames::ID).AsInteger();
            next = importer.ImportRecords(QStringLiteral("CA"), *m.FDTableCASH, c, false);
            while (next == QLatin1String("PO")) {
                importer.ImportRecords(QStringLiteral("PO"), *m.FDTablePOSITIONS, d, false);
                importer.ImportRecords(QStringLiteral("TR"), *m.FDTableTRANSACTIONS, e, false);
                // The type after the dividends decides the loops: PO starts another position, PF
                // another portfolio, and anything else ends both.
                next = importer.ImportRecords(QStringLiteral("DV"), *m.FDTableDIVIDENDS, f, false);
            }
        }
        importer.ReadImportHeader(QStringLiteral("WL"), a);
        importer.ImportRecords(QStringLiteral("WL"), *m.FDTableWATCHLIST, a, false);
        importer.ReadImportHeader(QStringLiteral("UR"), a);
        importer.ImportRecords(QStringLiteral("UR"), *m.FDTableAllURLs, a, false);
        // Anything left over means the file does not follow the export's record order.
        const QString rest = importer.RemainingText().trimmed();
        // Leftover text makes the import fail, and the guard rolls every row back.
        if (!rest.isEmpty())
            throw Exception(QStringLiteral("The import file %1 is not a valid export file: unexpected data at \"%2\"")
                                .arg(path, rest.left(40)));
        guard.Commit();
    }
    addLog(QStringLiteral("Import Complete"));
    Messages().ShowMessage(QStringLiteral("Import complete!"));
    // The file is deleted and the log saved only on success; a failure leaves the file in place.
    QFile::remove(path);
    QFile out(DataFolder + QStringLiteral("ImportLog.txt"));
    // If the log file cannot be opened, the log is not saved and no error is raised.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        out.write(log.join(QLatin1Char('\n')).toUtf8() + '\n');
}
