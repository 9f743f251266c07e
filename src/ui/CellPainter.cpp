/*
 * Paints each grid cell in the colours CellColours chooses from its field, value, investment type
 * and last price, and draws a frame in place of the style's selection highlight. It works only on
 * a TCursorModel over an active cursor and hands every other cell to the default delegate; paint
 * just forwards to DBGrid1DrawColumnCell.
 */
#include "CellPainter.h"
#include "CursorModel.h"
#include "portfolio/CellColours.h"
#include "store/Cursor.h"
#include <QApplication>
#include <QPainter>

namespace {

QVariant RowField(const TCursorModel &AModel, int ARow, const QString &AField)
{
    const int f = AModel.Cursor()->FieldIndex(AField);
    // A row without the named column gives a null QVariant rather than an error.
    return f < 0 ? QVariant() : AModel.Cursor()->RowValue(ARow, f);
}

} // namespace

void TDBGridCellPainter::DBGrid1DrawColumnCell(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                               const QModelIndex &AIndex) const
{
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const auto *model = qobject_cast<const TCursorModel *>(AIndex.model());
    // The fallback gets the untouched AOption, not the copy initialised above.
    if (!model || !model->Cursor()->Active() || AIndex.column() >= model->Columns().size()) {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        return;
    }
    TCellInput cell;
    cell.FieldName = model->Columns()[AIndex.column()].FieldName;
    cell.Text = AIndex.data(Qt::DisplayRole).toString();
    const int field = model->FieldOfColumn(AIndex.column());
    cell.Value = field < 0 ? QVariant() : model->Cursor()->RowValue(AIndex.row(), field);
    cell.InvestmentType = RowField(*model, AIndex.row(), QStringLiteral("INVESTMENT_TYPE"));
    cell.Last = RowField(*model, AIndex.row(), QStringLiteral("LAST_"));
    cell.Now = Now();
    const TCellColours colours = CellColours(cell);

    const QPalette &palette = option.palette;
    // InfoTip follows the application's tool-tip colour, so it matches the current theme; every
    // other background is a fixed RGB value.
    const QColor background = colours.Background == TCellBackground::InfoTip
        ? QApplication::palette().color(QPalette::ToolTipBase)
        : QColor::fromRgb(CellBackgroundRgb(colours.Background));
    const QColor text = colours.Text == TCellTextColour::Red ? QColor(Qt::red) : palette.color(QPalette::Text);
    const bool selected = option.state & QStyle::State_Selected;

    // The rules hold for selected cells too; a frame marks the selection.
    APainter->fillRect(option.rect, background);
    // Clearing the selected state stops the style from painting its highlight over the chosen
    // background; HighlightedText is set as well in case a style still uses it.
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
        // The rectangle is inset by one pixel so the two-pixel pen stays inside the cell rather
        // than being cut off by its neighbours.
        APainter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        APainter->restore();
    }
}

void TDBGridCellPainter::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    DBGrid1DrawColumnCell(APainter, AOption, AIndex);
}
