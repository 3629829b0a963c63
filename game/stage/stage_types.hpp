#pragma once

// Registers the stage-flow behaviours with their scene fields and operations.
void RegisterStageTypes();
