#include "DataModule.h"

// Cascading rules of the cursors. The accounting rules fill these in.

void TDataModulePortfolo::FDTablePORTFOLIOSBeforeDelete(TTableCursor &ADataSet)
{
    Q_UNUSED(ADataSet);
}

void TDataModulePortfolo::FDTablePOSITIONSBeforePost(TTableCursor &ADataSet)
{
    Q_UNUSED(ADataSet);
}

void TDataModulePortfolo::FDTablePOSITIONSBeforeDelete(TTableCursor &ADataSet)
{
    Q_UNUSED(ADataSet);
}
