#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <functional>

class QTableView;
class TTableCursor;

// One grid column bound to a field of the cursor.
struct TGridColumn
{
    TGridColumn() = default;
    TGridColumn(const QString &AFieldName, const QString &ATitle = QString(), int AWidth = -1, bool AReadOnly = true)
        : FieldName(AFieldName), Title(ATitle), Width(AWidth), ReadOnly(AReadOnly) {}

    QString FieldName;
    QString Title;        // the field's display label when empty
    int Width = -1;       // the least width in pixels; -1 none (columns follow their contents)
    bool ReadOnly = true;
    QStringList PickList; // entries offered when editing
};

// Binds a cursor to a table view: the view's current row and the cursor's current row are one;
// an edited cell posts through the cursor; numbers show with their field's display pattern.
class TCursorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // A cell the view marks (a price older than the user wants it).
    static constexpr int MarkRole = Qt::UserRole + 1;
    // Tooltips and marks that come from outside the row: given a row, its column's field and a role.
    using TCellHint = std::function<QVariant(int ARow, const QString &AFieldName, int ARole)>;

    TCursorModel(TTableCursor *ACursor, const QList<TGridColumn> &AColumns, QObject *AParent = nullptr);

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;

    TTableCursor *Cursor() const { return FCursor; }
    const QList<TGridColumn> &Columns() const { return FColumns; }
    void SetColumns(const QList<TGridColumn> &AColumns);
    // Field index in the cursor of a grid column, or -1 while the cursor is closed.
    int FieldOfColumn(int AColumn) const;

    // Keeps AView's current row and the cursor's current row together, and its columns sized
    // (TGridColumnSizer).
    void BindView(QTableView *AView);
    // Answers the roles the model does not (tooltips, MarkRole) through AHint.
    void SetCellHint(const TCellHint &AHint) { FCellHint = AHint; }

private:
    void CursorReset();
    void CursorRowChanged(int ARow);
    void CursorCurrentChanged(int ARow);

    TTableCursor *FCursor;
    QList<TGridColumn> FColumns;
    QPointer<QTableView> FView;
    TCellHint FCellHint;
    bool FSyncing = false;
};
