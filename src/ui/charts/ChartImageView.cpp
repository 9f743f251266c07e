#include "ChartImageView.h"
#include "base/MessageService.h"
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
QString AskWithDialog(QWidget *AParent, const QString &ASuggestedPath)
{
    return QFileDialog::getSaveFileName(AParent, QStringLiteral("Save Image"), ASuggestedPath,
                                        QStringLiteral("PNG image (*.png)"));
}

TChartImageView::TAskFileName &AskFileName()
{
    static TChartImageView::TAskFileName ask = &AskWithDialog;
    return ask;
}
} // namespace

TChartImageView::TChartImageView(const QString &AName, QWidget *AParent) : QChartView(AParent)
{
    setObjectName(AName);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    ActionSaveChartImage = new QAction(QStringLiteral("Save Image..."), this);
    ActionSaveChartImage->setObjectName(QStringLiteral("ActionSaveChartImage"));
    ActionSaveChartImage->setStatusTip(QStringLiteral("Save the chart as a PNG image"));
    connect(ActionSaveChartImage, &QAction::triggered, this, &TChartImageView::ActionSaveChartImageExecute);
    ActionCopyChartImage = new QAction(QStringLiteral("Copy"), this);
    ActionCopyChartImage->setObjectName(QStringLiteral("ActionCopyChartImage"));
    ActionCopyChartImage->setStatusTip(QStringLiteral("Copy the chart to the clipboard as an image"));
    ActionCopyChartImage->setShortcut(QKeySequence::Copy);
    ActionCopyChartImage->setShortcutContext(Qt::WidgetShortcut);
    connect(ActionCopyChartImage, &QAction::triggered, this, &TChartImageView::CopyImage);
    addAction(ActionCopyChartImage);
}

void TChartImageView::SetAskFileName(const TAskFileName &AAsk)
{
    AskFileName() = AAsk ? AAsk : TAskFileName(&AskWithDialog);
}

QImage TChartImageView::Image()
{
    return grab().toImage();
}

bool TChartImageView::SaveImage(const QString &AFileName)
{
    QImageWriter writer(AFileName, "png");
    if (writer.write(Image()))
        return true;
    Messages().ShowError(QStringLiteral("Cannot save the image to %1: %2").arg(QDir::toNativeSeparators(AFileName), writer.errorString()));
    return false;
}

void TChartImageView::CopyImage()
{
    QGuiApplication::clipboard()->setImage(Image());
}

void TChartImageView::ActionSaveChartImageExecute()
{
    const QString title = chart() && !chart()->title().isEmpty() ? chart()->title() : QStringLiteral("Chart");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // A title may hold characters a file name must not.
    QString name = title;
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral(" "));
    QString fileName = AskFileName()(this, folder + QLatin1Char('/') + name.simplified() + QStringLiteral(".png"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".png");
    SaveImage(fileName);
}

void TChartImageView::contextMenuEvent(QContextMenuEvent *AEvent)
{
    QMenu menu(this);
    menu.addAction(ActionSaveChartImage);
    menu.addAction(ActionCopyChartImage);
    menu.exec(AEvent->globalPos());
}
