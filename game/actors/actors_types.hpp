#pragma once

// Registers the road-actor behaviours with their scene fields and operations.
void RegisterActorsTypes();
