#pragma once

// Registers the follower behaviours with their scene fields and operations.
void RegisterFollowersTypes();
