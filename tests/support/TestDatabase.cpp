/*
 * Gives each TTestDatabase a throwaway database by running an external creation script into a
 * temporary folder. It then builds a data module on that folder, makes it the global
 * DataModulePortfolo and installs the position rules on it. The helpers run raw SQL or data
 * scripts through the module's connection, and any error stops the test program. Cursors must be
 * reopened with OpenAll after EmptyTables.
 */
#include "TestDatabase.h"
#include "accounting/PositionRules.h"
#include "base/Errors.h"
#include "store/ScriptRunner.h"
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

bool TTestDatabase::CreateDatabase(const QString &AFolder, QString *AOutput)
{
    // The environment variable, when set, overrides the script in the source tree.
    QString script = qEnvironmentVariable("KIVO_CREATE_DATABASE");
    if (script.isEmpty())
        script = QStringLiteral(KIVO_SOURCE_DIR "/scripts/create-database");
    QProcess p;
    // Merging the channels puts the script's error output into AOutput as well, for the failure
    // message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(script, { AFolder });
    // A wait over 60 seconds, a crash or a nonzero exit counts as failure; the output is still
    // collected for the message.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (AOutput)
        *AOutput = QString::fromLocal8Bit(p.readAll());
    return ok;
}

TTestDatabase::TTestDatabase()
{
    QString output;
    if (!FDir.isValid() || !CreateDatabase(FDir.path(), &output))
        qFatal("Cannot create a test database: %s", qPrintable(output));
    // The folder and global module are set before the position rules are installed, so code that
    // reaches them through the globals sees this database.
    DataFolder = Folder();
    FModule = std::make_unique<TDataModulePortfolo>(Folder());
    DataModulePortfolo = FModule.get();
    InstallPositionRules(*FModule);
}

TTestDatabase::~TTestDatabase()
{
    // Resetting in the body destroys the module before any member, including the temporary folder
    // that holds its database.
    FModule.reset();
}

void OpenMainCursors(TDataModulePortfolo &AModule)
{
    // The connection is opened before any cursor, and the settings cursor before the others.
    AModule.FDConnection1->Open();
    AModule.FDTableSETTINGS->Open();
    for (TTableCursor *c : { AModule.FDTablePORTFOLIOS, AModule.FDTablePOSITIONS, AModule.FDTablePOSITIONURLS,
                             AModule.FDTableTRANSACTIONS, AModule.FDTableCASH, AModule.FDTableDIVIDENDS, AModule.FDTableEXCHANGES })
        c->Open();
}

void TTestDatabase::OpenAll()
{
    OpenMainCursors(*FModule);
}

void TTestDatabase::EmptyTables(const QStringList &ATables)
{
    // Every cursor is closed before the deletes and left closed; callers reopen them, as the
    // fixture's Reset does with OpenAll.
    for (TTableCursor *c : FModule->FDConnection1->Cursors())
        c->Close();
    for (const QString &table : ATables)
        Exec(QStringLiteral("DELETE FROM ") + table);
}

void TTestDatabase::InsertSetting(const QString &ASection, const QString &AItem, const QString &AValue)
{
    Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) "
                        "VALUES ('Default', 'Default', '%1', '%2', '%3')").arg(ASection, AItem, AValue));
}

void TTestDatabase::Exec(const QString &ASql)
{
    // Opens the connection itself, so raw SQL also works while all cursors are closed.
    FModule->FDConnection1->Open();
    QSqlQuery q(FModule->FDConnection1->Db());
    if (!q.exec(ASql))
        qFatal("%s: %s", qPrintable(ASql), qPrintable(q.lastError().text()));
}

QVariant TTestDatabase::Scalar(const QString &ASql)
{
    FModule->FDConnection1->Open();
    QSqlQuery q(FModule->FDConnection1->Db());
    // An empty result is fatal as well; the value is the first column of the first row.
    if (!q.exec(ASql) || !q.next())
        qFatal("%s: %s", qPrintable(ASql), qPrintable(q.lastError().text()));
    return q.value(0);
}

QString TTestDatabase::DataFile(const QString &APath)
{
    return QStringLiteral(KIVO_SOURCE_DIR "/tests/data/") + APath;
}

void TTestDatabase::RunDataScript(const QString &APath)
{
    QFile file(DataFile(APath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("Cannot read %s", qPrintable(file.fileName()));
    FModule->FDConnection1->Open();
    try {
        // The script is passed line by line, and an Exception from the runner stops the program
        // with the file name and its message.
        FModule->FDScript1->ExecuteAll(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
    } catch (const Exception &e) {
        qFatal("%s: %s", qPrintable(APath), qPrintable(e.Message()));
    }
}
