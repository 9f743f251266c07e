#pragma once
#include <QChartView>
#include <QImage>
#include <QString>
#include <functional>

class QAction;

// A chart that can be saved as a PNG image ("Save Image..." in its context menu) and copied to the
// clipboard ("Copy", also Ctrl+C while it has the focus).
class TChartImageView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartImageView(const QString &AName, QWidget *AParent = nullptr);

    // The chart as it is drawn now.
    QImage Image();
    // Writes the image as PNG; a failure is reported as an error and gives false.
    bool SaveImage(const QString &AFileName);
    void CopyImage();

    // Asks where to save (empty: cancelled); replaceable so that tests can answer.
    using TAskFileName = std::function<QString(QWidget *AParent, const QString &ASuggestedPath)>;
    static void SetAskFileName(const TAskFileName &AAsk);

    QAction *ActionSaveChartImage;
    QAction *ActionCopyChartImage;

protected:
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    void ActionSaveChartImageExecute();
};
