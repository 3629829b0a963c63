#pragma once

// Registers the HUD and sound behaviours with their scene fields and operations.
void RegisterGameUiTypes();
