#include "Look.h"
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

void ApplyApplicationLook()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kivo Investment Portfolio Manager"));
    QApplication::setDesktopFileName(QStringLiteral("kivo-portfolio"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kivo-portfolio.svg")));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
        // A calm light palette with slate accents.
        QPalette palette = style->standardPalette();
        palette.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        palette.setColor(QPalette::Button, QColor(0xE4, 0xE8, 0xEC));
        palette.setColor(QPalette::Highlight, QColor(0x5A, 0x72, 0x8A));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        QApplication::setPalette(palette);
    }
}
