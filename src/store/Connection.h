#pragma once
#include "Schema.h"
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <memory>

class QSqlQuery;
class TTableCursor;

// One connection to the embedded database file, with the column metadata of its tables.
class TConnection : public QObject
{
    Q_OBJECT
public:
    explicit TConnection(const QString &AConnectionName, QObject *AParent = nullptr);
    ~TConnection() override;

    void SetDatabase(const QString &APath);
    QString Database() const { return FDatabase; }
    void SetUserName(const QString &AUser) { FUserName = AUser; }
    void SetPassword(const QString &APassword) { FPassword = APassword; }

    void Open();           // nothing happens when already open
    void Close();          // closes every cursor on the connection first
    bool Connected() const;
    QSqlDatabase Db() const;

    // Explicit transactions; statements outside one commit on their own.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // Columns of a table as stored, in field position order; empty when the table does not exist.
    const TFieldDefs &TableColumns(const QString &ATable);
    void InvalidateMetadata() { FColumns.clear(); }

    // Next value of a generator (increment 1).
    qint64 NextGeneratorValue(const QString &AGenerator);

    // ASql prepared (errors raised with AContext), kept and handed out again for the same text, so
    // that passes writing row by row prepare each statement once. The driver ties a statement to
    // the explicit transaction it ran in, so kept statements go when a transaction starts or ends.
    // Outside a transaction only plain updates and deletes are kept (the driver commits each run
    // of them on its own); a select or an insert reading its row back would hold its own read
    // transaction open, and with it a snapshot that misses later commits, so those are fresh.
    std::shared_ptr<QSqlQuery> Prepare(const QString &ASql, const QString &AContext);
    // Drops the kept statement for ASql (after it failed).
    void ForgetStatement(const QString &ASql);

    void RegisterCursor(TTableCursor *ACursor);
    void UnregisterCursor(TTableCursor *ACursor);
    const QList<TTableCursor *> &Cursors() const { return FCursors; }

signals:
    void TransactionRolledBack();
    // The connection has just been opened (the database library may have set itself up anew).
    void Opened();

private:
    QString FConnectionName;
    QString FDatabase;
    QString FUserName;
    QString FPassword;
    bool FInTransaction = false;
    QHash<QString, TFieldDefs> FColumns;
    QList<TTableCursor *> FCursors;
    QHash<QString, std::shared_ptr<QSqlQuery>> FStatements;
};

// Throws EDatabaseError with the driver's text and code.
[[noreturn]] void RaiseSqlError(const QString &AContext, const QSqlError &AError);
// True for a plain upper-case identifier, the only kind the data layer puts into SQL text.
bool IsSqlIdentifier(const QString &AName);

