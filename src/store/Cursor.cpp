#include "Cursor.h"
#include "Connection.h"
#include "CursorGuards.h"
#include "base/Errors.h"
#include "base/NumberFormat.h"
#include <QLocale>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>
#include <limits>
#include <optional>

namespace {

QStringList SplitFields(const QString &AFields)
{
    QStringList out;
    for (const QString &f : AFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = f.trimmed().toUpper();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool IsNumericKind(TFieldKind AKind)
{
    return AKind == TFieldKind::Integer || AKind == TFieldKind::BigInt || AKind == TFieldKind::Decimal
        || AKind == TFieldKind::Float;
}

int CompareValues(TFieldKind AKind, const QVariant &A, const QVariant &B)
{
    const bool an = A.isNull(), bn = B.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);   // nulls sort first, as the engine does
    if (IsNumericKind(AKind)) {
        const double a = A.toDouble(), b = B.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (AKind == TFieldKind::Date) {
        const QDate a = A.toDate(), b = B.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int c = A.toString().compare(B.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------- TField

const TFieldDef &TField::Def() const { return FCursor->FFieldDefs[FIndex]; }

QVariant TField::Value() const { return FCursor->BufferValue(FIndex); }
bool TField::IsNull() const { return Value().isNull(); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    switch (Def().Kind) {
    case TFieldKind::Decimal:
    case TFieldKind::Float:
        return FloatToStr(v.toDouble());
    case TFieldKind::Date:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    default:
        return v.toString();
    }
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (Def().Kind == TFieldKind::String || Def().Kind == TFieldKind::FixedChar)
        return StrToInt(v.toString());
    return int(std::nearbyint(v.toDouble()));
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (Def().Kind == TFieldKind::BigInt || Def().Kind == TFieldKind::Integer)
        return v.toLongLong();
    return qint64(std::nearbyint(v.toDouble()));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    if (Def().Kind == TFieldKind::String || Def().Kind == TFieldKind::FixedChar)
        return StrToFloat(v.toString());
    if (Def().Kind == TFieldKind::Date)
        return DateToDateTime(v.toDate());
    return v.toDouble();
}

TMoney TField::AsMoney() const { return TMoney::FromDouble(AsFloat()); }

QDate TField::AsDate() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDate();
    if (Def().Kind == TFieldKind::Date)
        return v.toDate();
    return DateTimeToDate(AsFloat());
}

TDateTime TField::AsDateTime() const
{
    const QDate d = AsDate();
    return d.isValid() ? DateToDateTime(d) : 0.0;
}

QString TField::DisplayText() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    const TFieldDef &d = Def();
    if (IsNumericKind(d.Kind) && !d.DisplayFormat.isEmpty())
        return FormatFloat(d.DisplayFormat, v.toDouble());
    return AsString();
}

void TField::SetValue(const QVariant &AValue)
{
    FCursor->SetBufferValue(FIndex, FCursor->ConvertIn(Def(), AValue));
}

void TField::SetAsString(const QString &AValue)
{
    const TFieldDef &d = Def();
    if (d.Kind == TFieldKind::String || d.Kind == TFieldKind::FixedChar) {
        SetValue(AValue);
        return;
    }
    const QString t = AValue.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    if (d.Kind == TFieldKind::Date) {
        const QDate date = StrToDateOrInvalid(t);
        if (!date.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(AValue));
        SetAsDate(date);
        return;
    }
    if (d.Kind == TFieldKind::Integer || d.Kind == TFieldKind::BigInt) {
        bool ok = false;
        const qint64 v = QLocale().toLongLong(t, &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AValue));
        SetAsInteger(v);
        return;
    }
    SetAsFloat(StrToFloat(t));
}

void TField::SetAsInteger(qint64 AValue) { SetValue(QVariant(AValue)); }
void TField::SetAsFloat(double AValue) { SetValue(QVariant(AValue)); }
void TField::SetAsMoney(TMoney AValue) { SetValue(QVariant(AValue.ToDouble())); }
void TField::SetAsDate(const QDate &AValue) { SetValue(AValue.isValid() ? QVariant(AValue) : QVariant()); }
void TField::SetAsDateTime(TDateTime AValue) { SetAsDate(DateTimeToDate(AValue)); }
void TField::Clear() { SetValue(QVariant()); }

// ---------------------------------------------------------------- TTableCursor

TTableCursor::TTableCursor(TConnection *AConnection, const QString &AName, const QString &ATableName,
                           QObject *AParent)
    : QObject(AParent), FConnection(AConnection), FTableName(ATableName.toUpper())
{
    setObjectName(AName);
    if (!IsSqlIdentifier(FTableName))
        throw EDatabaseError(QStringLiteral("Invalid table name %1").arg(ATableName));
    if (FConnection)
        FConnection->RegisterCursor(this);
}

TTableCursor::~TTableCursor()
{
    if (FMaster)
        FMaster->FDetails.removeAll(this);
    for (TTableCursor *d : std::as_const(FDetails))
        d->FMaster = nullptr;
    if (FConnection)
        FConnection->UnregisterCursor(this);
    qDeleteAll(FFields);
}

void TTableCursor::SetFieldScale(const QString &AField, int AScale) { FScaleOverrides.insert(AField.toUpper(), AScale); }
void TTableCursor::SetFieldOrder(const QStringList &AOrder) { FFieldOrder = AOrder; }

void TTableCursor::SetIndexFieldNames(const QString &AFields)
{
    const QStringList fields = SplitFields(AFields);
    for (const QString &f : fields)
        if (!IsSqlIdentifier(f))
            throw EDatabaseError(QStringLiteral("Invalid index field name '%1'").arg(f));
    if (!FActive || fields == FIndexFields) {
        FIndexFields = fields;
        return;
    }
    // An open cursor re-sorts at once, so that the rows read and the rows inserted keep one order.
    QVector<int> columns;
    for (const QString &f : fields) {
        const int i = FieldIndex(f);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f));
        columns.append(i);
    }
    CheckBrowseMode();
    FIndexFields = fields;
    FIndexColumns = columns;
    Requery(true);
}

void TTableCursor::SetMasterLink(TTableCursor *AMaster, const QString &ADetailFields, const QString &AMasterFields)
{
    if (FMaster)
        FMaster->FDetails.removeAll(this);
    FMaster = AMaster;
    FDetailFields = SplitFields(ADetailFields);
    FMasterFields = SplitFields(AMasterFields);
    if (FDetailFields.size() != FMasterFields.size())
        throw EDatabaseError(QStringLiteral("Master and detail fields of %1 do not match").arg(Name()));
    if (FMaster)
        FMaster->FDetails.append(this);
}

void TTableCursor::SetUpdateKey(const QString &AFields) { FUpdateKey = SplitFields(AFields); }

void TTableCursor::SetGenerator(const QString &AGenerator, const QString &AKeyField)
{
    FGenerator = AGenerator.toUpper();
    FGeneratorKey = AKeyField.toUpper();
    // Both go into SQL text.
    if ((!FGenerator.isEmpty() && !IsSqlIdentifier(FGenerator)) || !IsSqlIdentifier(FGeneratorKey))
        throw EDatabaseError(QStringLiteral("Invalid generator %1 for %2").arg(AGenerator, AKeyField));
}

void TTableCursor::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

void TTableCursor::CheckEditing() const
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
}

void TTableCursor::BuildFields()
{
    const TFieldDefs &stored = FConnection->TableColumns(FTableName);
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("Table unknown: %1").arg(FTableName));
    TFieldDefs defs;
    for (const TFieldDef &d : std::as_const(FFieldDefsDeclared)) {
        for (const TFieldDef &s : stored)
            if (s.Name == d.Name) {
                defs.append(d);
                break;
            }
    }
    for (const TFieldDef &s : stored) {
        bool known = FDeclaredFieldsOnly;
        for (const TFieldDef &d : std::as_const(defs))
            known = known || d.Name == s.Name;
        if (!known)
            defs.append(s);
    }
    if (!FFieldOrder.isEmpty()) {
        TFieldDefs ordered;
        for (const QString &name : std::as_const(FFieldOrder))
            for (const TFieldDef &d : std::as_const(defs))
                if (d.Name == name)
                    ordered.append(d);
        for (const TFieldDef &d : std::as_const(defs))
            if (!FFieldOrder.contains(d.Name))
                ordered.append(d);
        defs = ordered;
    }
    // Decimals are read back at the scale the table stores them with, whatever scale a field declares.
    FStoredScales.clear();
    for (const TFieldDef &d : std::as_const(defs))
        FStoredScales.append(d.Kind == TFieldKind::Decimal ? d.Scale : 0);
    for (TFieldDef &d : defs) {
        const auto it = FScaleOverrides.constFind(d.Name);
        if (it != FScaleOverrides.constEnd())
            d.Scale = it.value();
    }
    qDeleteAll(FFields);
    FFields.clear();
    FFieldIndex.clear();
    FLocateFields.clear();
    FLocateColumns.clear();
    FFieldDefs = defs;
    for (int i = 0; i < FFieldDefs.size(); ++i) {
        if (!IsSqlIdentifier(FFieldDefs[i].Name))
            throw EDatabaseError(QStringLiteral("Invalid column name %1").arg(FFieldDefs[i].Name));
        FFields.append(new TField(this, i));
        FFieldIndex.insert(FFieldDefs[i].Name, i);
    }
    FIndexColumns.clear();
    for (const QString &f : std::as_const(FIndexFields)) {
        const int i = FieldIndex(f);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f));
        FIndexColumns.append(i);
    }
    for (const QString &f : std::as_const(FDetailFields))
        if (FieldIndex(f) < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f));
}

int TTableCursor::FieldIndex(const QString &AName) const
{
    return FFieldIndex.value(AName.toUpper(), -1);
}

TField *TTableCursor::FindField(const QString &AName)
{
    const int i = FieldIndex(AName);
    return i < 0 ? nullptr : FFields[i];
}

TField &TTableCursor::FieldByName(const QString &AName)
{
    TField *f = FindField(AName);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), AName));
    return *f;
}

QString TTableCursor::SelectSql() const
{
    QStringList cols;
    for (const TFieldDef &d : FFieldDefs)
        cols << d.Name;
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + FTableName;
    QStringList where;
    for (const QString &f : FDetailFields)
        where << f + QStringLiteral(" = ?");
    if (FFiltered && !FFilter.trimmed().isEmpty())
        where << QLatin1Char('(') + FFilter + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!FIndexFields.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + FIndexFields.join(QStringLiteral(", "));
    return sql;
}

QHash<qint64, QVector<double>> TTableCursor::SumsByLink(const QStringList &AColumns)
{
    CheckActive();
    if (FDetailFields.size() != 1)
        throw EDatabaseError(QStringLiteral("%1: sums need a link of one column").arg(Name()));
    QStringList sums;
    for (const QString &c : AColumns) {
        if (FieldIndex(c) < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), c));
        sums << QStringLiteral("SUM(") + c.toUpper() + QLatin1Char(')');
    }
    const QString link = FDetailFields.first();
    const std::shared_ptr<QSqlQuery> q = Execute(QStringLiteral("SELECT ") + link + QStringLiteral(", ") + sums.join(QStringLiteral(", "))
                                                     + QStringLiteral(" FROM ") + FTableName + QStringLiteral(" GROUP BY ") + link,
                                                 {});
    QHash<qint64, QVector<double>> result;
    while (q->next()) {
        QVector<double> values(AColumns.size());
        for (int i = 0; i < values.size(); ++i)
            values[i] = q->value(i + 1).toDouble();   // a null sum reads as 0
        result.insert(q->value(0).toLongLong(), values);
    }
    return result;
}

QVariantList TTableCursor::MasterValues() const
{
    QVariantList values;
    if (!FMaster || !FMaster->Active() || FMaster->IsEmpty())
        return values;
    for (const QString &f : FMasterFields) {
        const int i = FMaster->FieldIndex(f);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(FMaster->Name(), f));
        values << FMaster->BufferValue(i);
    }
    return values;
}

QVariant TTableCursor::ReadValue(int AField, const QVariant &AValue) const
{
    if (AValue.isNull())
        return QVariant();
    switch (FFieldDefs[AField].Kind) {
    case TFieldKind::String:
        return AValue.toString();
    case TFieldKind::FixedChar: {
        // CHAR columns come back padded to their width in bytes; the padding is not data.
        QString s = AValue.toString();
        int n = s.size();
        while (n > 0 && s[n - 1] == QLatin1Char(' '))
            --n;
        s.truncate(n);
        return s;
    }
    case TFieldKind::Integer:
        return AValue.toInt();
    case TFieldKind::BigInt:
        return AValue.toLongLong();
    case TFieldKind::Decimal:
        // The driver hands scaled decimals over as doubles (60 may arrive as 60.00000000000001):
        // back to the stored scale, so that what was written reads back equal.
        return RoundToScale(AValue.toDouble(), FStoredScales[AField]);
    case TFieldKind::Float:
        return AValue.toDouble();
    case TFieldKind::Date:
        return AValue.typeId() == QMetaType::QDateTime ? QVariant(AValue.toDateTime().date()) : QVariant(AValue.toDate());
    }
    return AValue;
}

QVariant TTableCursor::ConvertIn(const TFieldDef &ADef, const QVariant &AValue) const
{
    if (!AValue.isValid() || AValue.isNull())
        return QVariant();
    switch (ADef.Kind) {
    case TFieldKind::String:
    case TFieldKind::FixedChar: {
        QString s = AValue.toString();
        if (ADef.Size > 0 && s.size() > ADef.Size)
            s.truncate(ADef.Size);
        return s;
    }
    case TFieldKind::Integer: {
        bool ok = false;
        const double d = std::nearbyint(AValue.toDouble(&ok));
        // Out of range would wrap into another number (or be undefined): refuse it.
        if (!ok || !(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AValue.toString()));
        return int(d);
    }
    case TFieldKind::BigInt: {
        if (AValue.typeId() == QMetaType::LongLong || AValue.typeId() == QMetaType::Int)
            return AValue.toLongLong();
        bool ok = false;
        const double d = std::nearbyint(AValue.toDouble(&ok));
        if (!ok || !(std::fabs(d) < 9.2e18))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AValue.toString()));
        return qint64(d);
    }
    case TFieldKind::Decimal:
    case TFieldKind::Float: {
        bool ok = false;
        const double d = AValue.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AValue.toString()));
        return ADef.Kind == TFieldKind::Decimal ? RoundToScale(d, ADef.Scale) : d;
    }
    case TFieldKind::Date:
        if (AValue.typeId() == QMetaType::QDate)
            return AValue.toDate().isValid() ? AValue : QVariant();
        if (AValue.typeId() == QMetaType::QDateTime)
            return AValue.toDateTime().date();
        return DateTimeToDate(AValue.toDouble());
    }
    return AValue;
}

void TTableCursor::Open()
{
    if (FActive)
        return;
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: no connection").arg(Name()));
    FConnection->Open();
    BuildFields();
    FActive = true;
    FState = TDataSetState::Browse;
    try {
        Requery(false);
    } catch (...) {
        FActive = false;
        FState = TDataSetState::Inactive;
        FRows.clear();
        FCurrent = -1;
        throw;
    }
    emit StateChanged();
}

void TTableCursor::Close()
{
    if (!FActive)
        return;
    FActive = false;
    FStale = false;
    FState = TDataSetState::Inactive;
    FRows.clear();
    FBuffer.clear();
    FCurrent = -1;
    FEof = FBof = true;
    FLastMasterValues.clear();
    NotifyDetails();
    NotifyReset();
    emit StateChanged();
    emit DataChanged();
}

void TTableCursor::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    Requery(true);
}

void TTableCursor::Requery(bool AKeepPosition, bool ASilent)
{
    FStale = false;
    QVariantList keepKey;
    if (AKeepPosition && FCurrent >= 0)
        keepKey = KeyValues(FRows[FCurrent]);
    const int keepRow = FCurrent;

    FRows.clear();
    const QVariantList masterValues = MasterValues();
    FLastMasterValues = masterValues;
    const bool linkedToNothing = FMaster && masterValues.isEmpty();
    if (!linkedToNothing) {
        // Outside a transaction the statement is a fresh one each time: a kept one would keep its
        // read transaction, and with it a snapshot that misses later commits.
        const std::shared_ptr<QSqlQuery> select = Execute(SelectSql(), masterValues);
        const int n = FFieldDefs.size();
        while (select->next()) {
            TRow row(n);
            for (int i = 0; i < n; ++i)
                row[i] = ReadValue(i, select->value(i));
            FRows.append(row);
        }
    }

    int target = FRows.isEmpty() ? -1 : 0;
    if (!keepKey.isEmpty()) {
        const QStringList keys = KeyFields();
        for (int r = 0; r < FRows.size(); ++r) {
            if (KeyValues(FRows[r]) == keepKey) {
                target = r;
                break;
            }
        }
        Q_UNUSED(keys);
    }
    Q_UNUSED(keepRow);
    if (ASilent) {
        // Read on demand: the change was announced when the cursor went stale.
        FCurrent = target;
    } else {
        FCurrent = -2;   // forces the change notifications
        NotifyReset();
        SetCurrent(target, true);
    }
    FBof = true;
    FEof = FRows.isEmpty();
}

QStringList TTableCursor::KeyFields() const
{
    if (!FUpdateKey.isEmpty())
        return FUpdateKey;
    return FIndexFields;
}

QVariantList TTableCursor::KeyValues(const TRow &ARow) const
{
    QVariantList values;
    for (const QString &f : KeyFields()) {
        const int i = FieldIndex(f);
        if (i >= 0)
            values << ARow[i];
    }
    return values;
}

int TTableCursor::CompareRows(const TRow &A, const TRow &B) const
{
    for (int c : FIndexColumns) {
        const int r = CompareValues(FFieldDefs[c].Kind, A[c], B[c]);
        if (r != 0)
            return r;
    }
    return 0;
}

int TTableCursor::SortedPosition(const TRow &ARow, int AExclude) const
{
    const int n = FRows.size() - (AExclude >= 0 ? 1 : 0);
    if (FIndexColumns.isEmpty())
        return AExclude >= 0 ? AExclude : n;
    auto at = [&](int i) -> const TRow & { return FRows[(AExclude >= 0 && i >= AExclude) ? i + 1 : i]; };
    int lo = 0, hi = n;
    while (lo < hi) {   // first row that sorts after ARow
        const int mid = (lo + hi) / 2;
        if (CompareRows(at(mid), ARow) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TTableCursor::SetCurrent(int ARow, bool AForceNotify)
{
    const bool changed = ARow != FCurrent;
    FCurrent = ARow;
    if (!changed && !AForceNotify)
        return;
    // Followers go stale before anyone hears of the move, so no listener reads their old rows.
    NotifyDetails();
    if (ControlsSuppressed())
        FPendingReset = true;
    else
        emit CurrentRowChanged(FCurrent);
    emit DataChanged();
}

bool TTableCursor::ControlsSuppressed() const
{
    return FDisableCount > 0 || (FMaster && FMaster->ControlsSuppressed());
}

void TTableCursor::NotifyRow(int ARow)
{
    if (ControlsSuppressed())
        FPendingReset = true;
    else
        emit RowChanged(ARow);
}

void TTableCursor::NotifyReset()
{
    if (ControlsSuppressed())
        FPendingReset = true;
    else
        emit RowsReset();
}

void TTableCursor::EnableControls()
{
    if (FDisableCount > 0 && --FDisableCount == 0)
        FlushPendingNotifications();
}

void TTableCursor::FlushPendingNotifications()
{
    if (ControlsSuppressed())
        return;
    if (FPendingReset) {
        FPendingReset = false;
        emit RowsReset();
        emit CurrentRowChanged(CurrentRow());
        emit DataChanged();
    }
    for (TTableCursor *d : std::as_const(FDetails))
        d->FlushPendingNotifications();
}

void TTableCursor::NotifyDetails()
{
    for (TTableCursor *d : std::as_const(FDetails))
        d->MasterChanged();
}

void TTableCursor::MasterChanged()
{
    if (!FActive)
        return;
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Cancel();
    if (!FStale && !FMaster->FStale) {
        const QVariantList values = MasterValues();
        if (values == FLastMasterValues && !values.isEmpty())
            return;
    }
    MarkStale();
}

// Followers re-read lazily: a walk over the master that never looks at them costs nothing.
void TTableCursor::MarkStale()
{
    // A pending edit belongs to a row that is no longer in the selection.
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Cancel();
    FStale = true;
    // Followers first, so that a listener of this cursor never reads their old rows.
    for (TTableCursor *d : std::as_const(FDetails))
        if (d->FActive)
            d->MarkStale();
    if (ControlsSuppressed()) {
        FPendingReset = true;
    } else {
        // Listeners that want the rows pull them, which re-reads the cursor then.
        emit RowsReset();
        emit DataChanged();
    }
}

void TTableCursor::EnsureFresh() const
{
    if (FStale && FActive)
        const_cast<TTableCursor *>(this)->Requery(false, true);
}

void TTableCursor::CheckBrowseMode()
{
    // Followers first: moving this cursor re-reads them, which would drop their pending edits.
    for (TTableCursor *d : std::as_const(FDetails))
        if (d->FActive)
            d->CheckBrowseMode();
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Post();
}

void TTableCursor::First()
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    SetCurrent(FRows.isEmpty() ? -1 : 0);
    FBof = true;
    FEof = FRows.isEmpty();
}

void TTableCursor::Last()
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    SetCurrent(FRows.size() - 1);
    FEof = true;
    FBof = FRows.isEmpty();
}

void TTableCursor::Next()
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    if (FCurrent >= 0 && FCurrent < FRows.size() - 1) {
        SetCurrent(FCurrent + 1);
        FBof = false;
        FEof = false;
    } else {
        FEof = true;
    }
}

void TTableCursor::Prior()
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    if (FCurrent > 0) {
        SetCurrent(FCurrent - 1);
        FBof = false;
        FEof = false;
    } else {
        FBof = true;
    }
}

void TTableCursor::MoveToRow(int ARow)
{
    CheckActive();
    EnsureFresh();
    if (ARow < 0 || ARow >= FRows.size())
        return;
    if (ARow != FCurrent)
        CheckBrowseMode();
    SetCurrent(ARow);
    FBof = FEof = false;
}

bool TTableCursor::Locate(const QString &AFields, const QVariantList &AValues)
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    // Callers look up by the same fields again and again (the settings store on every read).
    if (AFields != FLocateFields || FLocateColumns.isEmpty()) {
        QVector<int> columns;
        for (const QString &f : SplitFields(AFields)) {
            const int i = FieldIndex(f);
            if (i < 0)
                throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f));
            columns << i;
        }
        FLocateFields = AFields;
        FLocateColumns = columns;
    }
    const QVector<int> &cols = FLocateColumns;
    if (cols.size() != AValues.size())
        throw EDatabaseError(QStringLiteral("%1: Locate needs one value per field").arg(Name()));
    QVariantList wanted;
    for (int k = 0; k < cols.size(); ++k)
        wanted << ConvertIn(FFieldDefs[cols[k]], AValues[k]);
    for (int r = 0; r < FRows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k) {
            const TFieldKind kind = FFieldDefs[cols[k]].Kind;
            const QVariant &want = wanted[k];
            const QVariant &have = FRows[r][cols[k]];
            if (kind == TFieldKind::String || kind == TFieldKind::FixedChar)
                match = have.isNull() == want.isNull() && have.toString() == want.toString();
            else
                match = CompareValues(kind, have, want) == 0;
        }
        if (match) {
            SetCurrent(r);
            FBof = FEof = false;
            return true;
        }
    }
    return false;
}

QVariant TTableCursor::BufferValue(int AField) const
{
    EnsureFresh();
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return FBuffer[AField];
    if (FCurrent >= 0 && FCurrent < FRows.size())
        return FRows[FCurrent][AField];
    return QVariant();
}

void TTableCursor::SetBufferValue(int AField, const QVariant &AValue)
{
    CheckEditing();
    FBuffer[AField] = AValue;
    FModified[AField] = true;
}

QVariant TTableCursor::RowValue(int ARow, int AField) const
{
    EnsureFresh();
    if (ARow == FCurrent && (FState == TDataSetState::Edit || FState == TDataSetState::Insert))
        return FBuffer[AField];
    if (ARow < 0 || ARow >= FRows.size() || AField < 0 || AField >= FFieldDefs.size())
        return QVariant();
    return FRows[ARow][AField];
}

void TTableCursor::SetState(TDataSetState AState)
{
    if (FState == AState)
        return;
    FState = AState;
    emit StateChanged();
}

void TTableCursor::Edit()
{
    CheckActive();
    EnsureFresh();
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return;
    if (FRows.isEmpty()) {
        Insert();
        return;
    }
    FBuffer = FRows[FCurrent];
    FModified = QVector<bool>(FFieldDefs.size(), false);
    SetState(TDataSetState::Edit);
}

void TTableCursor::Insert()
{
    CheckActive();
    EnsureFresh();
    CheckBrowseMode();
    FBuffer = TRow(FFieldDefs.size());
    FModified = QVector<bool>(FFieldDefs.size(), false);
    const QVariantList master = MasterValues();
    SetState(TDataSetState::Insert);
    for (int i = 0; i < master.size(); ++i) {
        const int f = FieldIndex(FDetailFields[i]);
        FBuffer[f] = ConvertIn(FFieldDefs[f], master[i]);
        FModified[f] = true;
    }
    emit DataChanged();
}

void TTableCursor::Append() { Insert(); }

void TTableCursor::Cancel()
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    const bool wasInsert = FState == TDataSetState::Insert;
    FBuffer.clear();
    SetState(TDataSetState::Browse);
    if (wasInsert)
        emit DataChanged();
    else
        NotifyRow(FCurrent);
}

void TTableCursor::Post()
{
    CheckActive();
    CheckEditing();
    if (BeforePost)
        BeforePost(*this);
    for (int i = 0; i < FFieldDefs.size(); ++i) {
        const TFieldDef &d = FFieldDefs[i];
        if (!d.Required || !FBuffer[i].isNull())
            continue;
        const bool filledLater = FState == TDataSetState::Insert
            && ((!FGenerator.isEmpty() && d.Name == FGeneratorKey) || d.Name == QLatin1String("ID"));
        if (!filledLater)
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(d.Name));
    }
    if (FState == TDataSetState::Insert)
        PostInsert();
    else
        PostEdit();
}

void TTableCursor::PostInsert()
{
    // A new key is drawn from the generator by the insert itself.
    const int key = FGenerator.isEmpty() ? -1 : FieldIndex(FGeneratorKey);
    QStringList cols, marks, all;
    QVariantList values;
    for (int i = 0; i < FFieldDefs.size(); ++i) {
        all << FFieldDefs[i].Name;
        if (!FBuffer[i].isNull()) {
            cols << FFieldDefs[i].Name;
            marks << QStringLiteral("?");
            values << FBuffer[i];
        } else if (i == key) {
            cols << FFieldDefs[i].Name;
            marks << QStringLiteral("GEN_ID(") + FGenerator + QStringLiteral(", 1)");
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + FTableName;
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The database fills columns itself (keys, defaults): read the stored row back.
    sql += QStringLiteral(" RETURNING ") + all.join(QStringLiteral(", "));
    const std::shared_ptr<QSqlQuery> q = Execute(sql, values);
    if (q->isSelect() ? q->next() : q->isValid() || q->first()) {
        for (int i = 0; i < FFieldDefs.size(); ++i)
            FBuffer[i] = ReadValue(i, q->value(i));
    }
    const int pos = SortedPosition(FBuffer, -1);
    FRows.insert(pos, FBuffer);
    FBuffer.clear();
    FState = TDataSetState::Browse;
    NotifyReset();
    SetCurrent(pos, true);
    FBof = FEof = false;
    emit StateChanged();
}

// "K1 = ? AND K2 IS NULL ..." for the update key of ARow; the values to bind are appended.
QString TTableCursor::KeyCondition(const TRow &ARow, QVariantList &AValues) const
{
    // Without an update key the row is named by all its columns: its index columns alone may
    // name other rows too (every link of a symbol).
    QStringList keys = FUpdateKey;
    if (keys.isEmpty())
        for (const TFieldDef &d : FFieldDefs)
            keys << d.Name;
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no update key").arg(Name()));
    QStringList where;
    for (const QString &k : keys) {
        const int i = FieldIndex(k);
        if (ARow[i].isNull()) {
            where << k + QStringLiteral(" IS NULL");
        } else {
            where << k + QStringLiteral(" = ?");
            AValues << ARow[i];
        }
    }
    return where.join(QStringLiteral(" AND "));
}

std::shared_ptr<QSqlQuery> TTableCursor::Execute(const QString &ASql, const QVariantList &AValues)
{
    const std::shared_ptr<QSqlQuery> q = FConnection->Prepare(ASql, Name());
    for (int i = 0; i < AValues.size(); ++i)
        q->bindValue(i, AValues[i]);
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        FConnection->ForgetStatement(ASql);
        RaiseSqlError(Name(), error);
    }
    return q;
}

int TTableCursor::ExecWrite(const QString &ASql, const QVariantList &AValues)
{
    return Execute(ASql, AValues)->numRowsAffected();
}

void TTableCursor::PostEdit()
{
    const TRow &old = FRows[FCurrent];
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < FFieldDefs.size(); ++i) {
        if (!FModified[i])
            continue;
        if (old[i].isNull() == FBuffer[i].isNull() && (old[i].isNull() || old[i] == FBuffer[i]))
            continue;
        sets << FFieldDefs[i].Name + QStringLiteral(" = ?");
        values << FBuffer[i];
    }
    if (!sets.isEmpty()) {
        const QString sql = QStringLiteral("UPDATE ") + FTableName + QStringLiteral(" SET ")
            + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + KeyCondition(old, values);
        if (ExecWrite(sql, values) == 0)
            throw EDatabaseError(QStringLiteral("%1: Record not found or changed by another user").arg(Name()));
    }
    const TRow row = FBuffer;
    FBuffer.clear();
    FState = TDataSetState::Browse;
    const int pos = SortedPosition(row, FCurrent);
    if (pos == FCurrent) {
        FRows[FCurrent] = row;
        NotifyRow(FCurrent);
        SetCurrent(FCurrent, true);
    } else {
        FRows.remove(FCurrent);
        FRows.insert(pos, row);
        NotifyReset();
        SetCurrent(pos, true);
    }
    emit StateChanged();
}

void TTableCursor::Delete()
{
    CheckActive();
    EnsureFresh();
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (FRows.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
    if (FState == TDataSetState::Edit)
        Cancel();
    // A cascading delete goes as a whole or not at all.
    std::optional<TTransactionGuard> guard;
    if (BeforeDelete) {
        guard.emplace(FConnection);
        BeforeDelete(*this);
    }
    if (FCurrent < 0 || FCurrent >= FRows.size()) {
        if (guard)
            guard->Commit();
        return;
    }
    QVariantList values;
    const QString where = KeyCondition(FRows[FCurrent], values);
    ExecWrite(QStringLiteral("DELETE FROM ") + FTableName + QStringLiteral(" WHERE ") + where, values);
    if (guard)
        guard->Commit();
    FRows.remove(FCurrent);
    const int next = FRows.isEmpty() ? -1 : qMin(FCurrent, int(FRows.size()) - 1);
    NotifyReset();
    SetCurrent(next, true);
    FEof = FRows.isEmpty();
    FBof = FRows.isEmpty();
}
