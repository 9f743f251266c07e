#include "ScriptRunner.h"
#include "Connection.h"
#include "base/Errors.h"
#include <QRegularExpression>
#include <QSqlQuery>

TSqlScript::TSqlScript(TConnection *AConnection, QObject *AParent)
    : QObject(AParent), FConnection(AConnection)
{
}

QStringList TSqlScript::SplitStatements(const QStringList &ALines)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const QString text = ALines.join(QLatin1Char('\n'));
    int i = 0;
    QChar quote;
    while (i < text.size()) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
            ++i;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("--")) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end;
            continue;
        }
        if (text.mid(i, terminator.size()) == terminator) {
            const QString stmt = current.trimmed();
            current.clear();
            i += terminator.size();
            if (stmt.isEmpty())
                continue;
            const QRegularExpressionMatch m = setTerm.match(stmt);
            if (m.hasMatch()) {
                terminator = m.captured(1);
                continue;
            }
            statements << stmt;
            continue;
        }
        current += c;
        ++i;
    }
    if (!current.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Unterminated statement in script: %1").arg(current.trimmed()));
    return statements;
}

void TSqlScript::ExecuteAll(const QStringList &ALines)
{
    static const QRegularExpression setTransaction(QStringLiteral("^SET\\s+TRANSACTION\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = SplitStatements(ALines);
    FConnection->Open();
    try {
        for (const QString &stmt : statements) {
            if (setTransaction.match(stmt).hasMatch()) {
                if (!FConnection->InTransaction())
                    FConnection->StartTransaction();
                continue;
            }
            if (commit.match(stmt).hasMatch()) {
                FConnection->Commit();
                continue;
            }
            QSqlQuery q(FConnection->Db());
            if (!q.exec(stmt))
                RaiseSqlError(stmt, q.lastError());
        }
        FConnection->Commit();
    } catch (...) {
        FConnection->Rollback();
        FConnection->InvalidateMetadata();
        throw;
    }
    FConnection->InvalidateMetadata();
}
