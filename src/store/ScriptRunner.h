#pragma once
#include <QObject>
#include <QStringList>

class TConnection;

// Runs SQL scripts: statements end with the current terminator, "SET TERM x;" changes it,
// "SET TRANSACTION ..." starts a transaction and "COMMIT;" ends it. The whole script is split and
// checked before its first statement runs.
class TSqlScript : public QObject
{
    Q_OBJECT
public:
    explicit TSqlScript(TConnection *AConnection, QObject *AParent = nullptr);

    // Splits a script into statements; throws EDatabaseError for an unterminated statement.
    static QStringList SplitStatements(const QStringList &ALines);

    // Runs the lines as one script; an error rolls back what the script's transaction had done
    // and reaches the caller.
    void ExecuteAll(const QStringList &ALines);

private:
    TConnection *FConnection;
};
