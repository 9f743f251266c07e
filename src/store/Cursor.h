#pragma once
#include "base/DateUtil.h"
#include "base/Money.h"
#include "Schema.h"
#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TConnection;
class TTableCursor;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// One field of a cursor's current row (the edit buffer while editing or inserting).
class TField
{
public:
    TField(TTableCursor *ACursor, int AIndex) : FCursor(ACursor), FIndex(AIndex) {}

    const TFieldDef &Def() const;
    const QString &FieldName() const { return Def().Name; }
    int Index() const { return FIndex; }

    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    TMoney AsMoney() const;
    QDate AsDate() const;
    TDateTime AsDateTime() const;
    // Text as a grid shows it: the display pattern for numbers, the locale's short date for dates.
    QString DisplayText() const;

    // Values are cut to the column's width (text) or rounded half-to-even to its scale (decimals).
    void SetValue(const QVariant &AValue);
    void SetAsString(const QString &AValue);   // numbers and dates parsed in the user's locale
    void SetAsInteger(qint64 AValue);
    void SetAsFloat(double AValue);
    void SetAsMoney(TMoney AValue);
    void SetAsDate(const QDate &AValue);
    void SetAsDateTime(TDateTime AValue);
    void Clear();

private:
    TTableCursor *FCursor;
    int FIndex;
};

// A table cursor: the rows of one table in index order, optionally following a master cursor,
// optionally filtered, with a current row and an edit buffer. All rows of the current selection
// are held in memory; writes go to the database at Post and Delete.
class TTableCursor : public QObject
{
    Q_OBJECT
public:
    using TEvent = std::function<void(TTableCursor &)>;

    TTableCursor(TConnection *AConnection, const QString &AName, const QString &ATableName,
                 QObject *AParent = nullptr);
    ~TTableCursor() override;

    QString Name() const { return objectName(); }
    QString TableName() const { return FTableName; }
    TConnection *Connection() const { return FConnection; }
    void DetachConnection() { FConnection = nullptr; FActive = false; FRows.clear(); }

    // Configuration (while closed, except the filter, which takes effect at next open, and the index,
    // which re-sorts an open cursor at once).
    void SetFieldDefs(const TFieldDefs &ADefs) { FFieldDefsDeclared = ADefs; }   // empty: the stored columns
    // Reads only the declared fields instead of every stored column (for readers of wide tables).
    void SetDeclaredFieldsOnly(bool AOnly) { FDeclaredFieldsOnly = AOnly; }
    void SetFieldScale(const QString &AField, int AScale);
    void SetFieldOrder(const QStringList &AOrder);
    void SetIndexFieldNames(const QString &AFields);                           // "A;B;C"
    QString IndexFieldNames() const { return FIndexFields.join(QLatin1Char(';')); }
    void SetMasterLink(TTableCursor *AMaster, const QString &ADetailFields, const QString &AMasterFields);
    TTableCursor *Master() const { return FMaster; }
    void SetUpdateKey(const QString &AFields);
    void SetGenerator(const QString &AGenerator, const QString &AKeyField = QStringLiteral("ID"));
    // The key column a generator fills for new rows, or empty.
    QString GeneratorKey() const { return FGenerator.isEmpty() ? QString() : FGeneratorKey; }
    void SetFilter(const QString &AFilter) { FFilter = AFilter; }
    QString Filter() const { return FFilter; }
    void SetFiltered(bool AFiltered) { FFiltered = AFiltered; }
    bool Filtered() const { return FFiltered; }

    // State
    void Open();
    void Close();
    bool Active() const { return FActive; }
    void SetActive(bool AActive) { AActive ? Open() : Close(); }
    TDataSetState State() const { return FState; }
    void Refresh();   // re-reads the rows and keeps the current row by its key

    // Navigation
    int RecordCount() const { EnsureFresh(); return FRows.size(); }
    bool IsEmpty() const { EnsureFresh(); return FRows.isEmpty(); }
    int CurrentRow() const { EnsureFresh(); return FCurrent; }   // -1 when empty
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveToRow(int ARow);
    bool Eof() const { EnsureFresh(); return FEof; }
    bool Bof() const { EnsureFresh(); return FBof; }
    bool Locate(const QString &AFields, const QVariantList &AValues);
    bool Locate(const QString &AField, const QVariant &AValue) { return Locate(AField, QVariantList{ AValue }); }

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();   // posts a pending edit, the followers' first

    // Fields
    int FieldCount() const { return FFieldDefs.size(); }
    const TFieldDefs &FieldDefs() const { return FFieldDefs; }
    TField *FindField(const QString &AName);
    TField &FieldByName(const QString &AName);
    TField &Fields(int AIndex) { return *FFields[AIndex]; }
    int FieldIndex(const QString &AName) const;
    // Stored value of any row (not the edit buffer), for grid models.
    QVariant RowValue(int ARow, int AField) const;

    // For a cursor following its master by one integer column: the sums of AColumns over every
    // row of the table, whatever the filter, keyed by the link value (null counts as 0). One
    // statement; the cursor does not move.
    QHash<qint64, QVector<double>> SumsByLink(const QStringList &AColumns);

    // While disabled, grids get no notifications; they refresh once when enabled again.
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    TEvent BeforePost;
    TEvent BeforeDelete;

signals:
    // The current row moved, its data changed, or the cursor opened or closed.
    void DataChanged();
    // Notifications for grids.
    void RowsReset();
    void RowChanged(int ARow);
    void CurrentRowChanged(int ARow);
    void StateChanged();

private:
    friend class TField;
    using TRow = QVector<QVariant>;

    void MasterChanged();
    void Requery(bool AKeepPosition, bool ASilent = false);
    void MarkStale();
    void EnsureFresh() const;
    bool ControlsSuppressed() const;
    void FlushPendingNotifications();
    void BuildFields();
    QVariantList MasterValues() const;
    QString SelectSql() const;
    QVariant ConvertIn(const TFieldDef &ADef, const QVariant &AValue) const;
    QVariant ReadValue(int AField, const QVariant &AValue) const;
    int CompareRows(const TRow &A, const TRow &B) const;
    int SortedPosition(const TRow &ARow, int AExclude) const;
    QVariantList KeyValues(const TRow &ARow) const;
    QStringList KeyFields() const;
    void SetCurrent(int ARow, bool AForceNotify = false);
    void NotifyRow(int ARow);
    void NotifyReset();
    void NotifyDetails();
    void SetState(TDataSetState AState);
    void CheckActive() const;
    void CheckEditing() const;
    QString KeyCondition(const TRow &ARow, QVariantList &AValues) const;
    // Runs ASql with AValues bound, on a statement of the connection.
    std::shared_ptr<QSqlQuery> Execute(const QString &ASql, const QVariantList &AValues);
    int ExecWrite(const QString &ASql, const QVariantList &AValues);   // rows affected
    void PostInsert();
    void PostEdit();
    QVariant BufferValue(int AField) const;
    void SetBufferValue(int AField, const QVariant &AValue);

    TConnection *FConnection;
    QString FTableName;
    TFieldDefs FFieldDefsDeclared;
    bool FDeclaredFieldsOnly = false;
    QHash<QString, int> FScaleOverrides;
    QVector<int> FStoredScales;   // per field: a decimal's scale as the table stores it
    QStringList FFieldOrder;
    TFieldDefs FFieldDefs;
    QVector<TField *> FFields;
    QHash<QString, int> FFieldIndex;
    QString FLocateFields;           // the fields of the last look-up and their columns
    QVector<int> FLocateColumns;
    QStringList FIndexFields;
    QVector<int> FIndexColumns;
    TTableCursor *FMaster = nullptr;
    QStringList FDetailFields;
    QStringList FMasterFields;
    QVector<TTableCursor *> FDetails;
    QVariantList FLastMasterValues;
    QStringList FUpdateKey;
    QString FGenerator;
    QString FGeneratorKey;
    QString FFilter;
    bool FFiltered = false;

    bool FActive = false;
    TDataSetState FState = TDataSetState::Inactive;
    QVector<TRow> FRows;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
    TRow FBuffer;
    QVector<bool> FModified;
    int FDisableCount = 0;
    bool FPendingReset = false;
    bool FStale = false;
};
