/*
 * Builds the program's table views and sizes their columns. NewDataGrid sets the shared look and
 * hangs a tool-tip filter on the viewport. A TGridColumnSizer attached afterwards is a child of
 * the view; it listens to the model and the header and gathers every model change into one sizing
 * pass on the next event-loop turn. Widths the user sets live in a hash keyed by column key. They
 * are marked dirty on change and written to or read from the settings section for the grid's key,
 * and the free functions walk a window's children to save or restore all of them together.
 */
#include "DataGrid.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace {

// A long text column is cut at about this many characters.
constexpr int KTextColumnCharacters = 40;

// Room a cell's text needs, margins included.
int TextWidth(const QTableView *AView, const QModelIndex &AIndex, const QString &AText)
{
    // A font from the model's FontRole is what the cell is drawn with, so that font is measured
    // instead of the view's.
    const QVariant font = AIndex.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : AView->font());
    const int margin = AView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AView) + 1;
    return metrics.horizontalAdvance(AText) + 2 * margin;
}

// Shows a cell's whole text as its tool tip when the cell is too narrow for it.
class TElidedTextTips : public QObject
{
public:
    explicit TElidedTextTips(QTableView *AView) : QObject(AView), FView(AView) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::ToolTip)
            return QObject::eventFilter(AWatched, AEvent);
        const auto *help = static_cast<QHelpEvent *>(AEvent);
        const QModelIndex index = FView->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;   // the model's own tip, shown by the view
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = FView->visualRect(index);
        // The event is consumed either way; passing the cell rect makes the tip go away once the
        // pointer leaves that cell.
        if (!text.isEmpty() && TextWidth(FView, index, text) > cell.width())
            QToolTip::showText(help->globalPos(), text, FView->viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }

private:
    QTableView *FView;
};

QString ColumnsSection(const QString &AKey)
{
    return SettingNames::Columns + QLatin1Char('.') + AKey;
}

bool SettingsOpen()
{
    return DataModulePortfolo && DataModulePortfolo->FDTableSETTINGS->Active();
}

} // namespace

QTableView *NewDataGrid(const QString &AName, QWidget *AParent)
{
    auto *grid = new QTableView(AParent);
    grid->setObjectName(AName);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    // Tool-tip events for cells arrive at the viewport, not at the view, so the filter is
    // installed there.
    grid->viewport()->installEventFilter(new TElidedTextTips(grid));
    return grid;
}

TGridColumnSizer::TGridColumnSizer(QTableView *AView, const QString &AKey)
    : QObject(AView), FView(AView), FKey(AKey.isEmpty() ? AView->objectName() : AKey), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("GridColumnSizer"));
    // Single shot with zero interval: several model signals in one pass restart the same timer and
    // end in one SizeColumns at the next event-loop turn.
    FTimer->setSingleShot(true);
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, &TGridColumnSizer::SizeColumns);
    QAbstractItemModel *model = AView->model();
    // The model must be set before attaching; Q_ASSERT checks this only in debug builds.
    Q_ASSERT(model);
    connect(model, &QAbstractItemModel::modelReset, this, &TGridColumnSizer::Schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TGridColumnSizer::Schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TGridColumnSizer::Schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TGridColumnSizer::Schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &TGridColumnSizer::Schedule);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &TGridColumnSizer::Schedule);
    QHeaderView *header = AView->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &TGridColumnSizer::SectionResized);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &TGridColumnSizer::SectionHandleDoubleClicked);
}

TGridColumnSizer *TGridColumnSizer::Attach(QTableView *AView, const QString &AKey)
{
    // Of finds an existing sizer by its object name among the view's direct children, so a second
    // Attach ignores its AKey and returns the first sizer.
    if (TGridColumnSizer *sizer = Of(AView))
        return sizer;
    auto *sizer = new TGridColumnSizer(AView, AKey);
    // Restoring also schedules a pass, so the columns are sized now and once more after the event
    // loop runs.
    sizer->RestoreUserWidths();
    sizer->SizeColumns();
    return sizer;
}

TGridColumnSizer *TGridColumnSizer::Of(const QTableView *AView)
{
    return AView->findChild<TGridColumnSizer *>(QStringLiteral("GridColumnSizer"), Qt::FindDirectChildrenOnly);
}

void TGridColumnSizer::Schedule()
{
    FTimer->start();
}

void TGridColumnSizer::SetMinimumWidth(int AColumn, int AWidth)
{
    if (FMinimumWidths.value(AColumn, -1) == AWidth)
        return;
    FMinimumWidths[AColumn] = AWidth;
    Schedule();
}

void TGridColumnSizer::SetStretchColumn(int AColumn)
{
    FStretchColumn = AColumn;
    // The stretch column is skipped by SizeColumns and by SectionResized, so its width is neither
    // computed nor stored.
    FView->horizontalHeader()->setSectionResizeMode(AColumn, QHeaderView::Stretch);
    Schedule();
}

void TGridColumnSizer::SetFitGridWidth(int AMinimum, int AMaximum)
{
    FFitMinimum = AMinimum;
    FFitMaximum = AMaximum;
    Schedule();
}

QString TGridColumnSizer::ColumnKey(int AColumn) const
{
    const QAbstractItemModel *model = FView->model();
    // The key role wins; without it the column title names the stored width, so a renamed title
    // loses its stored width.
    const QString key = model->headerData(AColumn, Qt::Horizontal, KColumnKeyRole).toString();
    return key.isEmpty() ? model->headerData(AColumn, Qt::Horizontal, Qt::DisplayRole).toString() : key;
}

bool TGridColumnSizer::IsNumberColumn(int AColumn) const
{
    const QVariant alignment = FView->model()->headerData(AColumn, Qt::Horizontal, Qt::TextAlignmentRole);
    return alignment.isValid() && (alignment.toInt() & Qt::AlignRight);
}

int TGridColumnSizer::ContentWidth(int AColumn) const
{
    // Public on the base class; measures the rows in view and up to a thousand around them.
    const int content = static_cast<const QAbstractItemView *>(FView)->sizeHintForColumn(AColumn);
    if (IsNumberColumn(AColumn))
        return content;
    const int margin = FView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FView) + 1;
    // Text columns are capped: with an average character of 7 pixels and a focus margin of 1, the
    // cap is 7 * 40 + 2 * 2 = 284 pixels.
    return qMin(content, FView->fontMetrics().averageCharWidth() * KTextColumnCharacters + 2 * margin);
}

void TGridColumnSizer::SizeColumns()
{
    FTimer->stop();
    const QAbstractItemModel *model = FView->model();
    if (!model)
        return;
    QHeaderView *header = FView->horizontalHeader();
    const bool titles = !header->isHidden();
    // While true, SectionResized ignores the resizes made here, so computed widths are not taken
    // for the user's.
    FSizing = true;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (header->isSectionHidden(column) || column == FStretchColumn)
            continue;
        // A stored user width wins over contents, title and minimum; -1 means there is none.
        int width = FUserWidths.value(ColumnKey(column), -1);
        if (width <= 0) {
            width = qMax(ContentWidth(column), titles ? header->sectionSizeHint(column) : 0);
            // Example: contents 90, title 60, minimum 120 and header minimum 30 give max(max(90,
            // 60), max(120, 30)) = 120.
            width = qMax(width, qMax(FMinimumWidths.value(column, 0), header->minimumSectionSize()));
        }
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    }
    FSizing = false;
    FitGridWidth();
}

void TGridColumnSizer::FitGridWidth()
{
    if (FFitMinimum < 0)
        return;
    // The grid's width is the header length plus the frame on both sides plus the vertical bar's
    // width unless that bar is always off, clamped between the fit limits.
    int width = FView->horizontalHeader()->length() + 2 * FView->frameWidth();
    if (FView->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += FView->verticalScrollBar()->sizeHint().width();
    FView->setFixedWidth(qBound(FFitMinimum, width, FFitMaximum));
}

void TGridColumnSizer::SectionResized(int AColumn, int, int ANewSize)
{
    QHeaderView *header = FView->horizontalHeader();
    if (FSizing || AColumn == FStretchColumn || header->sectionResizeMode(AColumn) != QHeaderView::Interactive)
        return;
    // A stretched last section follows the grid's width, so its size is not the user's choice.
    if (header->stretchLastSection() && header->visualIndex(AColumn) == header->count() - 1)
        return;
    // Anything else that resizes a column is the user (or code acting for the user).
    FUserWidths[ColumnKey(AColumn)] = ANewSize;
    FDirty = true;
    FitGridWidth();
}

void TGridColumnSizer::SectionHandleDoubleClicked(int AColumn)
{
    // Forgetting the width hands the column back to its contents; the removal is marked dirty so
    // the next save drops it too.
    FUserWidths.remove(ColumnKey(AColumn));
    FDirty = true;
    SizeColumns();
}

void TGridColumnSizer::SetUserWidths(const QHash<QString, int> &AWidths)
{
    FUserWidths = AWidths;
    FDirty = true;
    SizeColumns();
}

void TGridColumnSizer::RestoreUserWidths()
{
    if (!SettingsOpen())
        return;
    QStringList lines;
    ReadSettingSection(ColumnsSection(FKey), lines, true);
    // Cleared before reading so keys no longer in the settings do not survive.
    FUserWidths.clear();
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        const int width = line.mid(eq + 1).toInt();
        // Lines read as key=width, so PRICE=120 gives PRICE a width of 120. A line with no '=' or
        // starting with '=' fails eq > 0, and a width that does not parse or is not positive fails
        // width > 0.
        if (eq > 0 && width > 0)
            FUserWidths[line.left(eq)] = width;
    }
    FDirty = false;
    Schedule();
}

void TGridColumnSizer::SaveUserWidths()
{
    // Nothing is written when no width has changed since the last read or save.
    if (!FDirty || !SettingsOpen())
        return;
    QStringList lines;
    for (auto i = FUserWidths.cbegin(); i != FUserWidths.cend(); ++i)
        lines << i.key() + QLatin1Char('=') + QString::number(i.value());
    WriteSettingSection(ColumnsSection(FKey), lines);
    FDirty = false;
}

void SaveGridColumns(const QObject *AWindow)
{
    // findChildren searches recursively, so sizers of grids in dialogs parented to the window are
    // included.
    for (TGridColumnSizer *sizer : AWindow->findChildren<TGridColumnSizer *>())
        sizer->SaveUserWidths();
}

void RestoreGridColumns(const QObject *AWindow)
{
    for (TGridColumnSizer *sizer : AWindow->findChildren<TGridColumnSizer *>())
        sizer->RestoreUserWidths();
}
