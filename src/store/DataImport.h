#pragma once

// Imports the legacy export file into an empty database, if one is waiting; run at the end of the
// schema upgrade with the connection closed.
void DataImport();
