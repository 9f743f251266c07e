#pragma once

class TDataModulePortfolo;

// Adds the indexes on the follower links (as in db/schema.sql) to a database made before them:
// without them every move of the current portfolio or position reads a whole table. An index
// already there is left alone. An error is shown and start-up goes on: the program works without
// them, only slower.
void UpgradeFollowerIndexes(TDataModulePortfolo &AModule);
