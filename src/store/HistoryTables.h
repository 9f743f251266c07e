#pragma once

class TDataModulePortfolo;

// Creates the tables of daily portfolio snapshots, price history, price times and stored exchange
// rates in a database made before they existed (the same definitions as db/schema.sql). A table
// already there is left alone. An error is shown and start-up goes on: the program works without
// them, only the value history, the prices' ages and the offline rates are missing.
void UpgradeHistoryTables(TDataModulePortfolo &AModule);
