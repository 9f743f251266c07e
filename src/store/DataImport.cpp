#include "DataImport.h"

void DataImport()
{
}
