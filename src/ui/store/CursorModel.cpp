#include "CursorModel.h"
#include "store/Cursor.h"
#include "base/ErrorReport.h"
#include "base/NumberFormat.h"
#include "ui/base/DataGrid.h"
#include <QItemSelectionModel>
#include <QTableView>
#include <QScopeGuard>

TCursorModel::TCursorModel(TTableCursor *ACursor, const QList<TGridColumn> &AColumns, QObject *AParent)
    : QAbstractTableModel(AParent), FCursor(ACursor), FColumns(AColumns)
{
    connect(FCursor, &TTableCursor::RowsReset, this, &TCursorModel::CursorReset);
    connect(FCursor, &TTableCursor::RowChanged, this, &TCursorModel::CursorRowChanged);
    connect(FCursor, &TTableCursor::CurrentRowChanged, this, &TCursorModel::CursorCurrentChanged);
}

void TCursorModel::SetColumns(const QList<TGridColumn> &AColumns)
{
    beginResetModel();
    FColumns = AColumns;
    endResetModel();
}

int TCursorModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() || !FCursor->Active() ? 0 : FCursor->RecordCount();
}

int TCursorModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FColumns.size();
}

int TCursorModel::FieldOfColumn(int AColumn) const
{
    if (!FCursor->Active() || AColumn < 0 || AColumn >= FColumns.size())
        return -1;
    return FCursor->FieldIndex(FColumns[AColumn].FieldName);
}

QVariant TCursorModel::data(const QModelIndex &AIndex, int ARole) const
{
    const int field = FieldOfColumn(AIndex.column());
    if (field < 0 || AIndex.row() >= FCursor->RecordCount())
        return QVariant();
    const TFieldDef &def = FCursor->FieldDefs()[field];
    const QVariant value = FCursor->RowValue(AIndex.row(), field);
    switch (ARole) {
    case Qt::DisplayRole: {
        if (value.isNull())
            return QString();
        if (def.IsNumeric() && !def.DisplayFormat.isEmpty())
            return FormatFloat(def.DisplayFormat, value.toDouble());
        if (def.Kind == TFieldKind::Date)
            return QLocale().toString(value.toDate(), QLocale::ShortFormat);
        if (def.Kind == TFieldKind::Decimal || def.Kind == TFieldKind::Float)
            return QLocale().toString(value.toDouble(), 'g', 15);
        return value.toString();
    }
    case Qt::EditRole:
        if (def.Kind == TFieldKind::Decimal || def.Kind == TFieldKind::Float)
            return value.isNull() ? QString() : QLocale().toString(value.toDouble(), 'g', 15);
        return value;
    case Qt::TextAlignmentRole:
        return def.IsNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return FCellHint ? FCellHint(AIndex.row(), FColumns[AIndex.column()].FieldName, ARole) : QVariant();
    }
}

QVariant TCursorModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal && ASection >= 0 && ASection < FColumns.size()) {
        // Captions of number columns stand over their right-aligned numbers.
        const int field = FieldOfColumn(ASection);
        if (field >= 0 && FCursor->FieldDefs()[field].IsNumeric())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    }
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FColumns.size())
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const TGridColumn &c = FColumns[ASection];
    if (ARole == KColumnKeyRole)
        return c.FieldName;
    // The whole title, also where a narrow column cuts it.
    if (ARole != Qt::DisplayRole && ARole != Qt::ToolTipRole)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    if (!c.Title.isEmpty())
        return c.Title;
    const int field = FieldOfColumn(ASection);
    return field < 0 ? c.FieldName : FCursor->FieldDefs()[field].DisplayLabel();
}

Qt::ItemFlags TCursorModel::flags(const QModelIndex &AIndex) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(AIndex);
    if (AIndex.isValid() && AIndex.column() < FColumns.size() && !FColumns[AIndex.column()].ReadOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TCursorModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (ARole != Qt::EditRole)
        return false;
    const int field = FieldOfColumn(AIndex.column());
    if (field < 0)
        return false;
    return RunCommand([&] {
        FCursor->MoveToRow(AIndex.row());
        FCursor->Edit();
        auto cancel = qScopeGuard([this] { FCursor->Cancel(); });
        TField &f = FCursor->Fields(field);
        if (AValue.typeId() == QMetaType::QString)
            f.SetAsString(AValue.toString());
        else
            f.SetValue(AValue);
        FCursor->Post();
        cancel.dismiss();
    });
}

void TCursorModel::BindView(QTableView *AView)
{
    FView = AView;
    AView->setModel(this);
    // Columns follow their contents; a designed width is the least they get.
    TGridColumnSizer *sizer = TGridColumnSizer::Attach(AView);
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Width > 0)
            sizer->SetMinimumWidth(i, FColumns[i].Width);
    connect(AView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &ACurrent) {
                if (FSyncing || !ACurrent.isValid() || ACurrent.row() == FCursor->CurrentRow())
                    return;
                FSyncing = true;
                RunCommand([&] { FCursor->MoveToRow(ACurrent.row()); });
                FSyncing = false;
            });
    CursorCurrentChanged(FCursor->CurrentRow());
}

void TCursorModel::CursorReset()
{
    beginResetModel();
    endResetModel();
    if (FView)
        CursorCurrentChanged(FCursor->CurrentRow());
}

void TCursorModel::CursorRowChanged(int ARow)
{
    if (ARow >= 0 && ARow < rowCount())
        emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
}

void TCursorModel::CursorCurrentChanged(int ARow)
{
    if (!FView || FSyncing || !FView->selectionModel())
        return;
    FSyncing = true;
    if (ARow >= 0 && ARow < rowCount()) {
        const int col = qMax(0, FView->currentIndex().column());
        FView->selectionModel()->setCurrentIndex(index(ARow, col),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        FView->selectionModel()->clearCurrentIndex();
    }
    FSyncing = false;
}
