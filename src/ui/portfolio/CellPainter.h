#pragma once
#include <QStyledItemDelegate>

// Paints the cells of the grids bound to cursors: review dates due, prices near or above target,
// flags, manual prices and negative numbers. One instance serves every grid.
class TDBGridCellPainter : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    // Columns with a pick list are edited in a combo box that also takes typed text.
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override;
    // Decides the colours of one cell from the cell and its row, then draws it with them.
    void DBGrid1DrawColumnCell(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;
};

