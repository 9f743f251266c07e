/*
 * Keeps the process-wide counters of work and waits, signalling every change, and signals Idle
 * once both reach zero.
 */
#include "WorkInProgress.h"

TWorkState &TWorkState::Instance()
{
    static TWorkState state;
    return state;
}

void TWorkState::RequestStop()
{
    if (FStopRequested)
        return;
    FStopRequested = true;
    emit StopRequestedSignal();
}

void TWorkState::Enter(bool AWait)
{
    ++(AWait ? FWaits : FDepth);
    emit Entered();
}

void TWorkState::Leave(bool AWait)
{
    --(AWait ? FWaits : FDepth);
    emit Left();
    if (!Busy())
        emit Idle();
}
