#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <qnamespace.h>

class QTableView;
class QTimer;
class QWidget;

// Header data role under which a grid's model names a column for its stored width (a field name);
// a column without one is known by its title.
constexpr int KColumnKeyRole = Qt::UserRole + 1;

// A data grid as the program shows every one: whole rows selected one at a time, rows as high as
// the text needs, no row numbers, titles that do not sort; a cell whose text does not fit shows it
// whole in a tool tip.
QTableView *NewDataGrid(const QString &AName, QWidget *AParent = nullptr);

// Keeps a grid's columns as wide as their contents and titles (re-measured whenever the rows
// change): a number is never cut, a long text is cut at about forty characters and shown whole in
// its tool tip. A column the user has widened or narrowed keeps the user's width, also across
// restarts (stored under section "Columns.<key>"); a double-click on its title's edge gives it back
// to the contents.
class TGridColumnSizer : public QObject
{
    Q_OBJECT
public:
    // Starts sizing AView's columns (once its model is set); AKey names the grid in the settings and
    // is the grid's object name when empty. Attaching twice returns the first sizer.
    static TGridColumnSizer *Attach(QTableView *AView, const QString &AKey = QString());
    static TGridColumnSizer *Of(const QTableView *AView);

    QString Key() const { return FKey; }
    // A column is never narrower than AWidth (pixels), for example to hold a total shown under it.
    void SetMinimumWidth(int AColumn, int AWidth);
    // AColumn takes the room the other columns leave (and is never stored).
    void SetStretchColumn(int AColumn);
    // The grid itself becomes as wide as its columns, between AMinimum and AMaximum pixels.
    void SetFitGridWidth(int AMinimum, int AMaximum);

    // Sizes every column now (otherwise done shortly after the rows change).
    void SizeColumns();

    // Widths the user set, by column key.
    QHash<QString, int> UserWidths() const { return FUserWidths; }
    void SetUserWidths(const QHash<QString, int> &AWidths);
    // Reads or writes the user's widths in the settings; quietly does nothing while they are closed.
    void RestoreUserWidths();
    void SaveUserWidths();

private:
    TGridColumnSizer(QTableView *AView, const QString &AKey);
    void Schedule();
    void SectionResized(int AColumn, int AOldSize, int ANewSize);
    void SectionHandleDoubleClicked(int AColumn);
    QString ColumnKey(int AColumn) const;
    bool IsNumberColumn(int AColumn) const;
    int ContentWidth(int AColumn) const;
    void FitGridWidth();

    QTableView *FView;
    QString FKey;
    QTimer *FTimer;
    QHash<int, int> FMinimumWidths;
    QHash<QString, int> FUserWidths;
    int FStretchColumn = -1;
    int FFitMinimum = -1;
    int FFitMaximum = -1;
    bool FSizing = false;
    bool FDirty = false;
};

// Stores, or restores, the user's column widths of every sized grid in AWindow and its dialogs.
void SaveGridColumns(const QObject *AWindow);
void RestoreGridColumns(const QObject *AWindow);
