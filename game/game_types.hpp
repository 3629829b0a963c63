#pragma once

// Registers every behaviour of the game with its scene fields and operations.
void RegisterGameTypes();
