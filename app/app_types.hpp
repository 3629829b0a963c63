#pragma once

// Registers every type the app's scenes use: the engine's, the publisher's and the game's.
// The app, the bot, the content tool and the tests that load the built content call this one.
void RegisterAppTypes();
