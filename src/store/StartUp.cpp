/*
 * Works out where the program keeps its data and which currency a new user most likely counts in,
 * and brings an older database up to the current schema. UpgradeDatabase first reads the stored
 * column lists of PORTFOLIOS and POSITIONS, and only then runs scripts. A missing POSITIONS.ID
 * takes three steps: add the column, number every row through the cursor, then a script adds the
 * generator, trigger and primary key. The history and follower-index upgrades follow, the
 * connection is closed, and the legacy import check runs last.
 */
#include "StartUp.h"
#include "DataImport.h"
#include "DataModule.h"
#include "FollowerIndexes.h"
#include "HistoryTables.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include <QDir>
#include <QSqlQuery>
#include <algorithm>

QString DataFolderOf(const QString &AProgramFolder)
{
    QString folder = QDir::fromNativeSeparators(AProgramFolder);
    // Appending the separator first makes "/opt/X/release" and "/opt/X/release/" give the same
    // result: "/opt/X/release/" has 15 characters, dropping 8 leaves "/opt/X/", and the result is
    // "/opt/X/data/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // qMax keeps a folder shorter than eight characters from giving a negative count: "/a" becomes
    // "/a/", nothing of it is kept, and the result is the bare "data/".
    return folder.left(qMax(0, folder.size() - 8)) + QStringLiteral("data/");
}

QString DefaultLocalCurrency(const QLocale &ALocale)
{
    const QLocale::Territory t = ALocale.territory();
    // Language is checked first, then territory within it; any pair not matched, such as German in
    // Switzerland or English in the United States, falls through to "USD".
    switch (ALocale.language()) {
    case QLocale::Chinese:
        if (t == QLocale::China)
            return QStringLiteral("CNY");
        if (t == QLocale::HongKong)
            return QStringLiteral("HKD");
        break;
    case QLocale::Danish:
    case QLocale::Greek:
    case QLocale::Finnish:
    case QLocale::Italian:
    case QLocale::Portuguese:
    case QLocale::Slovak:
    case QLocale::Slovenian:
        return QStringLiteral("EUR");
    case QLocale::German:
        if (t == QLocale::Germany || t == QLocale::Austria || t == QLocale::Luxembourg)
            return QStringLiteral("EUR");
        break;
    case QLocale::English:
        switch (t) {
        case QLocale::UnitedKingdom: return QStringLiteral("GBP");
        case QLocale::Australia: return QStringLiteral("AUD");
        case QLocale::Canada: return QStringLiteral("CAD");
        case QLocale::NewZealand: return QStringLiteral("NZD");
        case QLocale::Ireland: return QStringLiteral("EUR");
        default: break;
        }
        break;
    case QLocale::French:
        if (t == QLocale::France || t == QLocale::Belgium || t == QLocale::Luxembourg)
            return QStringLiteral("EUR");
        if (t == QLocale::Canada)
            return QStringLiteral("CAD");
        break;
    case QLocale::Japanese:
        return QStringLiteral("JPY");
    case QLocale::Dutch:
        if (t == QLocale::Belgium)
            return QStringLiteral("EUR");
        break;
    default:
        break;
    }
    return QStringLiteral("USD");
}

namespace {

// Runs one upgrade script; its error is shown and the upgrade goes on.
void RunUpgradeScript(TDataModulePortfolo &AModule, const QStringList &ALines)
{
    try {
        AModule.FDScript1->ExecuteAll(ALines);
    } catch (const Exception &e) {
        Messages().ShowMessage(e.Message());
    }
}

// Whether the cursor's table lacks AColumn, from the stored columns alone: opening the cursor would
// also read every row of the table, only to close it again.
bool LacksColumn(TTableCursor &ACursor, const QString &AColumn)
{
    TConnection &connection = *ACursor.Connection();
    connection.Open();
    const TFieldDefs &columns = connection.TableColumns(ACursor.TableName());
    // An empty column list means the table is not in the catalogue; throwing here stops the
    // upgrade instead of reporting every column as missing and running ALTER scripts against a
    // table that is not there.
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Table unknown: %1").arg(ACursor.TableName()));
    return std::none_of(columns.begin(), columns.end(), [&AColumn](const TFieldDef &ADef) { return ADef.Name == AColumn; });
}

bool ConstraintExists(TConnection &AConnection, const QString &ATable, const QString &AConstraint)
{
    QSqlQuery q(AConnection.Db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                             "WHERE RDB$RELATION_NAME = ? AND RDB$CONSTRAINT_NAME = ?"));
    q.addBindValue(ATable);
    q.addBindValue(AConstraint);
    // A failure to run or read the query counts as the constraint being absent.
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

} // namespace

bool UpgradeDatabase()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    const bool lacksLocalGain = LacksColumn(*m.FDTableTmpPORTFOLIOS, QStringLiteral("LOCAL_GAIN"));
    const bool lacksPositionId = LacksColumn(*m.FDTableTmpPOSITIONS, QStringLiteral("ID"));

    if (lacksLocalGain)
        RunUpgradeScript(m, { QStringLiteral("SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;"),
                              QStringLiteral("ALTER TABLE PORTFOLIOS DROP PRICES_AS_PENCE, ADD LOCAL_MKT_VALUE DECIMAL( 18, 4),"),
                              QStringLiteral("ADD LOCAL_COST DECIMAL( 18, 4), ADD  LOCAL_GAIN DECIMAL( 18, 4),"),
                              QStringLiteral("ADD LOCAL_REALISED_GAIN DECIMAL( 18, 4), ADD  LOCAL_CASH DECIMAL( 18, 4) ;"),
                              QStringLiteral("COMMIT;") });

    if (lacksPositionId) {
        // The engine refuses a NOT NULL column on a table with rows: add it nullable, number the
        // rows, then make it NOT NULL.
        RunUpgradeScript(m, { QStringLiteral("SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;"),
                              QStringLiteral("ALTER TABLE POSITIONS ADD ID INTEGER;"),
                              QStringLiteral("ALTER TABLE POSITIONS ALTER ID POSITION 1;"),
                              QStringLiteral("COMMIT;") });

        TTableCursor &positions = *m.FDTableTmpPOSITIONS;
        // After the loop, counter is one more than the number of rows: three rows get IDs 1, 2 and
        // 3 and leave counter at 4, the value the generator is set to below, so generated IDs come
        // after every numbered row.
        int counter = 1;
        {
            TCursorOpened opened(positions);
            for (positions.First(); !positions.Eof(); positions.Next()) {
                positions.Edit();
                positions.FieldByName(ColumnNames::ID).SetAsInteger(counter);
                positions.Post();
                ++counter;
            }
        }

        m.FDConnection1->Close();
        m.FDConnection1->Open();

        // SET TERM switches the statement terminator to ^ so the trigger body, which holds its own
        // semicolon, arrives as one statement; every statement after it, up to "SET TERM ;^", must
        // therefore end in ^.
        QStringList script = { QStringLiteral("SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL SNAPSHOT;"),
                               QStringLiteral("CREATE GENERATOR POSITIONS_GEN;"),
                               QStringLiteral("SET GENERATOR POSITIONS_GEN TO %1;").arg(counter),
                               QStringLiteral("SET TERM ^;"),
                               QStringLiteral("CREATE TRIGGER POSITIONS_ID FOR POSITIONS ACTIVE BEFORE INSERT POSITION 0 AS begin new.ID = gen_id(POSITIONS_GEN, 1); end ^") };
        // The old key (on portfolio and symbol) gives way to the key on ID; a database without it
        // must not lose the rest of the script.
        if (ConstraintExists(*m.FDConnection1, QStringLiteral("POSITIONS"), QStringLiteral("PK_POSITIONS")))
            script << QStringLiteral("ALTER TABLE POSITIONS DROP CONSTRAINT PK_POSITIONS ^");
        // ID is made NOT NULL before the new primary key is added, because the engine only takes a
        // primary key on NOT NULL columns; every row already has an ID from the loop above.
        script << QStringLiteral("ALTER TABLE POSITIONS ALTER ID SET NOT NULL ^")
               << QStringLiteral("SET TERM ;^")
               << QStringLiteral("ALTER TABLE POSITIONS ADD CONSTRAINT PK_POSITIONS PRIMARY KEY (ID);")
               << QStringLiteral("COMMIT;");
        RunUpgradeScript(m, script);
    }

    UpgradeHistoryTables(m);
    UpgradeFollowerIndexes(m);

    m.FDConnection1->Close();
    DataImport();
    // Script errors are shown by RunUpgradeScript, but errors thrown outside the scripts, such as
    // an unknown table in LacksColumn, leave by exception rather than through the return value.
    return true;
}
