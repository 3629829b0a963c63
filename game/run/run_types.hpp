#pragma once

// Registers the run-core behaviours with their scene fields and operations.
void RegisterRunTypes();
