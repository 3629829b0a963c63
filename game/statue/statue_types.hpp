#pragma once

// Registers the statue-building behaviours with their scene fields and operations.
void RegisterStatueTypes();
