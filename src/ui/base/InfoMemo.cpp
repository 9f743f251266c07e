#include "InfoMemo.h"
#include <QLabel>
#include <QPlainTextEdit>

QPlainTextEdit *InfoMemo(const QString &AText, int AHeight, QWidget *AParent)
{
    auto *memo = new QPlainTextEdit(AText, AParent);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFixedHeight(AHeight);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    memo->setPalette(pal);
    return memo;
}

QLabel *LinkText(const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:navy\">%1</a>").arg(AText.toHtmlEscaped()), AParent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}
