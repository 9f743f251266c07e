#pragma once
#include <QStringList>
#include <functional>
#include <memory>

class TTableCursor;

// The window that shows the import log while it runs.
class TImportLogWindow
{
public:
    virtual ~TImportLogWindow() = default;
    virtual void AddLine(const QString &ALine) = 0;
};
using TImportLogWindowFactory = std::function<std::unique_ptr<TImportLogWindow>()>;
// The UI installs a factory; without one the log is only kept and saved.
void SetImportLogWindowFactory(TImportLogWindowFactory AFactory);

// Where an export of the older edition waits: <roaming data>/KivoPortfolio/PORTFOLIO.export.
QString ImportFilePath();

// Imports the export file into an empty database, if one is waiting; run at the end of the schema
// upgrade with the connection closed. The import is all or nothing: an error that ends it rolls
// every row back, keeps the file and reaches the caller.
void DataImport();

// Reads the record/field grammar of the export file; every character counts.
class TDataImporter
{
public:
    TDataImporter(const QString &AText, const std::function<void(const QString &)> &ALog);

    QString RemainingText() const { return FText; }
    QString CurrentRecord() const { return FRecord; }
    // The type of the next record: the remaining text's second and third characters.
    QString NextType() const { return FText.mid(1, 2); }

    void ReadImportRecord();
    QString ReadImportField();
    void ReadImportHeader(const QString &AType, QStringList &ANames);
    // Appends the consecutive data records of AType; returns the type of the record that follows.
    QString ImportRecords(const QString &AType, TTableCursor &ACursor, const QStringList &ANames, bool ADelete);

    int FPortfolioID = -1;

private:
    // A service a row's rules need could not be reached: later rows keep the file's figures.
    bool FServiceUnavailable = false;
    QString FText;
    QString FRecord;
    int FRecordNumber = 0;
    std::function<void(const QString &)> FLog;
};
