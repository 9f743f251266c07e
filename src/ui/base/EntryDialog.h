#pragma once
#include <QString>

class QDialog;
class QPushButton;

// Entry dialogs as users expect them: Return presses ADefault (only while it is enabled), a field
// holding a zero is selected when entered so that typing replaces it, and every date field takes a
// date typed as numbers. Call once the dialog's fields are made.
void PrepareEntryDialog(QDialog *ADialog, QPushButton *ADefault);
// Makes AButton the one Return presses in its dialog (for dialogs with one Save per page).
void SetDefaultButton(QPushButton *AButton);

// The user's short date format with the month as a number and a four-digit year; ISO order where
// the short format names the month.
QString NumericDateFormat();
