#pragma once
#include "marketdata/QuoteGrabberBase.h"
#include <QStringList>

// An update run's progress without a window: keeps the log lines and counts, and stops when told.
class TRecordingProgress : public TPricesProgress
{
public:
    int Started = -1;
    int Steps = 0;
    int Finished = 0;
    bool Stop = false;
    QStringList Lines;
    void StartRun(int ACount) override { Started = ACount; Steps = 0; Lines.clear(); }
    void AddLogLine(const QString &ALine) override { Lines << ALine; }
    void StepIt() override { ++Steps; }
    bool Aborted() const override { return Stop; }
    void FinishRun() override { ++Finished; }
};
