/*
 * Draws and edits the cells of grids whose model is a TCursorModel. Painting collects the cell's
 * field name, shown text and raw value, the row's INVESTMENT_TYPE and LAST_ values, the current
 * time and the model's mark flag. CellColours turns these into a background and a text colour, and
 * the item is drawn with them even when it is selected, with two highlight lines marking the
 * selection instead. Cells of other models, of a closed cursor or of a column beyond the column
 * list get the default painting. Columns with a non-empty pick list are edited in an editable
 * combo box.
 */
#include "CellPainter.h"
#include "ui/store/CursorModel.h"
#include "portfolio/CellColours.h"
#include "store/Cursor.h"
#include <QApplication>
#include <QComboBox>
#include <QPainter>

namespace {

QStringList PickListOf(const QModelIndex &AIndex)
{
    const auto *model = qobject_cast<const TCursorModel *>(AIndex.model());
    // An empty list, for other models or out-of-range columns, makes createEditor fall back to the
    // default editor.
    if (!model || AIndex.column() >= model->Columns().size())
        return {};
    return model->Columns()[AIndex.column()].PickList;
}

QVariant RowField(const TCursorModel &AModel, int ARow, const QString &AField)
{
    const int f = AModel.Cursor()->FieldIndex(AField);
    // An invalid QVariant when the cursor has no such field, so grids over tables without
    // INVESTMENT_TYPE or LAST_ still paint.
    return f < 0 ? QVariant() : AModel.Cursor()->RowValue(ARow, f);
}

} // namespace

void TDBGridCellPainter::DBGrid1DrawColumnCell(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                               const QModelIndex &AIndex) const
{
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const auto *model = qobject_cast<const TCursorModel *>(AIndex.model());
    if (!model || !model->Cursor()->Active() || AIndex.column() >= model->Columns().size()) {
        // The unmodified option is passed on, because the base class initialises its own copy.
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        return;
    }
    TCellInput cell;
    cell.FieldName = model->Columns()[AIndex.column()].FieldName;
    cell.Text = AIndex.data(Qt::DisplayRole).toString();
    const int field = model->FieldOfColumn(AIndex.column());
    // The raw cursor value sits beside the displayed text, so the colour rules can test numbers
    // and dates rather than formatted strings.
    cell.Value = field < 0 ? QVariant() : model->Cursor()->RowValue(AIndex.row(), field);
    cell.InvestmentType = RowField(*model, AIndex.row(), QStringLiteral("INVESTMENT_TYPE"));
    cell.Last = RowField(*model, AIndex.row(), QStringLiteral("LAST_"));
    cell.Now = Now();
    cell.Stale = AIndex.data(TCursorModel::MarkRole).toBool();
    const TCellColours colours = CellColours(cell);

    const QPalette &palette = option.palette;
    // The InfoTip background follows the application's tooltip colour; every other background is a
    // fixed RGB from CellBackgroundRgb.
    const QColor background = colours.Background == TCellBackground::InfoTip
        ? QApplication::palette().color(QPalette::ToolTipBase)
        : QColor::fromRgb(CellBackgroundRgb(colours.Background));
    const QColor text = colours.Text == TCellTextColour::Red ? QColor(Qt::red) : palette.color(QPalette::Text);
    const bool selected = option.state & QStyle::State_Selected;

    // The rules hold for selected cells too; lines above and below mark the selected row.
    APainter->fillRect(option.rect, background);
    // Clearing the selected state stops the style from painting its highlight over the computed
    // background; HighlightedText is also set for styles that still use it.
    option.state &= ~QStyle::State_Selected;
    option.backgroundBrush = background;
    option.palette.setColor(QPalette::Text, text);
    option.palette.setColor(QPalette::HighlightedText, text);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
    if (selected) {
        APainter->save();
        QPen pen(palette.color(QPalette::Highlight));
        pen.setWidth(2);
        APainter->setPen(pen);
        // A one-pixel inset keeps each 2-pixel line, which is centred on its row, inside the cell
        // rectangle.
        const QRect r = option.rect.adjusted(0, 1, 0, -1);
        APainter->drawLine(r.topLeft(), r.topRight());
        APainter->drawLine(r.bottomLeft(), r.bottomRight());
        APainter->restore();
    }
}

void TDBGridCellPainter::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    // All painting goes through DBGrid1DrawColumnCell.
    DBGrid1DrawColumnCell(APainter, AOption, AIndex);
}

QWidget *TDBGridCellPainter::createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const QStringList pickList = PickListOf(AIndex);
    if (pickList.isEmpty())
        return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    // NoInsert lets a typed value outside the pick list be stored without being added to the list.
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(QStringLiteral("ComboBoxPickList"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(pickList);
    return combo;
}

void TDBGridCellPainter::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
    // setEditText shows the stored value even when it is not one of the pick-list items.
    if (auto *combo = qobject_cast<QComboBox *>(AEditor))
        combo->setEditText(AIndex.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(AEditor, AIndex);
}

void TDBGridCellPainter::setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const
{
    // The column keeps what fits: a pick-list text is cut to the column's width when stored.
    if (auto *combo = qobject_cast<QComboBox *>(AEditor))
        AModel->setData(AIndex, combo->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
}
