#include "Connection.h"
#include "Cursor.h"
#include "base/Errors.h"
#include <QRegularExpression>
#include <QSqlQuery>

void RaiseSqlError(const QString &AContext, const QSqlError &AError)
{
    QString text = AError.databaseText().trimmed();
    if (text.isEmpty())
        text = AError.text().trimmed();
    if (!AError.driverText().isEmpty() && !text.contains(AError.driverText()))
        text = AError.driverText() + QLatin1Char('\n') + text;
    if (!AContext.isEmpty())
        text = AContext + QLatin1Char('\n') + text;
    throw EDatabaseError(text, AError.nativeErrorCode());
}

bool IsSqlIdentifier(const QString &AName)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(AName).hasMatch();
}

TConnection::TConnection(const QString &AConnectionName, QObject *AParent)
    : QObject(AParent), FConnectionName(AConnectionName)
{
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), FConnectionName);
}

TConnection::~TConnection()
{
    FStatements.clear();
    for (TTableCursor *c : std::as_const(FCursors))
        c->DetachConnection();
    FCursors.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

void TConnection::SetDatabase(const QString &APath)
{
    FDatabase = APath;
}

QSqlDatabase TConnection::Db() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

bool TConnection::Connected() const
{
    return Db().isOpen();
}

void TConnection::Open()
{
    QSqlDatabase db = Db();
    if (db.isOpen())
        return;
    if (!db.isValid())
        throw EDatabaseError(QStringLiteral("The database driver QIBASE is not available"));
    db.setDatabaseName(FDatabase);
    db.setUserName(FUserName);
    db.setPassword(FPassword);
    if (!db.open())
        RaiseSqlError(QStringLiteral("Cannot open database %1").arg(FDatabase), db.lastError());
    FColumns.clear();
    emit Opened();
}

void TConnection::Close()
{
    for (TTableCursor *c : std::as_const(FCursors))
        c->Close();
    FStatements.clear();
    QSqlDatabase db = Db();
    if (FInTransaction) {
        db.rollback();
        FInTransaction = false;
    }
    if (db.isOpen())
        db.close();
    FColumns.clear();
}

void TConnection::StartTransaction()
{
    Open();
    if (FInTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    QSqlDatabase db = Db();
    FStatements.clear();
    if (!db.transaction())
        RaiseSqlError(QStringLiteral("Cannot start a transaction"), db.lastError());
    FInTransaction = true;
}

void TConnection::Commit()
{
    if (!FInTransaction)
        return;
    QSqlDatabase db = Db();
    FInTransaction = false;
    FStatements.clear();
    if (!db.commit())
        RaiseSqlError(QStringLiteral("Cannot commit"), db.lastError());
}

void TConnection::Rollback()
{
    if (!FInTransaction)
        return;
    FInTransaction = false;
    FStatements.clear();
    Db().rollback();
    emit TransactionRolledBack();
}

const TFieldDefs &TConnection::TableColumns(const QString &ATable)
{
    auto it = FColumns.constFind(ATable);
    if (it != FColumns.constEnd())
        return it.value();
    Open();
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
        "F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
    q.addBindValue(ATable);
    if (!q.exec())
        RaiseSqlError(QStringLiteral("Cannot read the columns of %1").arg(ATable), q.lastError());
    TFieldDefs cols;
    while (q.next()) {
        TFieldDef d;
        d.Name = q.value(0).toString();
        const int type = q.value(1).toInt();
        const int subType = q.value(2).toInt();
        const int scale = -q.value(3).toInt();
        d.Size = q.value(4).toInt();
        d.Required = q.value(5).toInt() == 1;
        switch (type) {
        case 7: case 8: case 16:
            if (scale > 0 || subType == 1 || subType == 2) {
                d.Kind = TFieldKind::Decimal;
                d.Scale = scale;
            } else {
                d.Kind = type == 16 ? TFieldKind::BigInt : TFieldKind::Integer;
            }
            break;
        case 10: case 27:
            d.Kind = TFieldKind::Float;
            break;
        case 12: case 35:
            d.Kind = TFieldKind::Date;
            break;
        case 14:
            d.Kind = TFieldKind::FixedChar;
            break;
        default:
            d.Kind = TFieldKind::String;
            break;
        }
        cols.append(d);
    }
    return FColumns.insert(ATable, cols).value();
}

qint64 TConnection::NextGeneratorValue(const QString &AGenerator)
{
    if (!IsSqlIdentifier(AGenerator))
        throw EDatabaseError(QStringLiteral("Invalid generator name %1").arg(AGenerator));
    Open();
    QSqlQuery q(Db());
    if (!q.exec(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(AGenerator)) || !q.next())
        RaiseSqlError(QStringLiteral("Cannot draw a value of %1").arg(AGenerator), q.lastError());
    return q.value(0).toLongLong();
}

std::shared_ptr<QSqlQuery> TConnection::Prepare(const QString &ASql, const QString &AContext)
{
    auto it = FStatements.constFind(ASql);
    if (it != FStatements.constEnd())
        return it.value();
    auto query = std::make_shared<QSqlQuery>(Db());
    query->setForwardOnly(true);
    if (!query->prepare(ASql))
        RaiseSqlError(AContext, query->lastError());
    if (FInTransaction || !query->isSelect()) {
        // A pass builds a few texts over and over; anything beyond that is not worth keeping.
        if (FStatements.size() >= 256)
            FStatements.clear();
        FStatements.insert(ASql, query);
    }
    return query;
}

void TConnection::ForgetStatement(const QString &ASql)
{
    FStatements.remove(ASql);
}

void TConnection::RegisterCursor(TTableCursor *ACursor)
{
    if (!FCursors.contains(ACursor))
        FCursors.append(ACursor);
}

void TConnection::UnregisterCursor(TTableCursor *ACursor)
{
    FCursors.removeAll(ACursor);
}
