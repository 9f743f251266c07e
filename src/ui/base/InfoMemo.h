#pragma once
#include <QString>

class QLabel;
class QPlainTextEdit;
class QWidget;

// A read-only note on the info-tip background that the Tab key passes by.
QPlainTextEdit *InfoMemo(const QString &AText, int AHeight, QWidget *AParent);
// An underlined navy link text; its linkActivated signal fires on a click.
QLabel *LinkText(const QString &AText, QWidget *AParent);
