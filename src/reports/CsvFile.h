#pragma once
#include "store/Schema.h"
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <functional>

// The lines of one spreadsheet file. Every cell is followed by a comma; a line ends with CR LF.
// Three kinds of cell: a quoted title made from a column name, a quoted value (a double quote in
// it is doubled, so the cell reads back as written) and a bare value.
class TCsvLines
{
public:
    void AddQuotedTitle(const QString &AColumnName);
    void AddQuotedValue(const QString &AText);
    void AddValue(const QString &AText);
    // ACount empty cells.
    void AddEmpty(int ACount = 1);
    // Ends the line being built (CurrLine) and adds it to the finished lines.
    void EndLine();

    int LineCount() const { return FLineCount; }
    bool IsEmpty() const { return FLineCount == 0; }
    // The finished lines as the file holds them: UTF-8, no byte-order mark.
    QByteArray Content() const { return FText.toUtf8(); }

private:
    QString FCurrLine;
    QString FText;
    int FLineCount = 0;
};

// Title of a column: underscores become blanks; the first letter and every letter after a blank
// is upper case, the others lower case (SYMBOL_ gives "Symbol ", FWD_PE gives "Fwd Pe").
QString CsvColumnTitle(const QString &AColumnName);

// A number as plain text: the locale's decimal mark, no grouping, no padding, never an exponent.
QString CsvNumberText(double AValue, const QLocale &ALocale = QLocale());
// A column value in its plain text form: integers in decimal, decimals as plain numbers (as
// CsvNumberText) of at most the column's scale, dates in the short date format, texts as stored;
// null gives an empty text.
QString CsvFieldText(const QVariant &AValue, const TFieldDef &AField, const QLocale &ALocale = QLocale());

// Writes the lines to AFileName through a temporary file that replaces the old one only when
// everything was written: a failure leaves the old file whole. Throws Exception on failure.
void WriteCsvFile(const QString &AFileName, const TCsvLines &ALines);

// The question asked before an existing file is replaced.
QString OverwriteQuestionText();

// Asks where to save and writes the file. AChooseFile shows the save dialog with the name given
// (the proposed one first, then the one last chosen) and returns false when the user cancels. An
// existing file is replaced only when the user answers Yes to the overwrite question; No shows the
// save dialog again. Returns the file written, or an empty text when the user cancelled.
QString SaveCsv(const QString &AProposedName, const TCsvLines &ALines,
                const std::function<bool(QString &AFileName)> &AChooseFile);
