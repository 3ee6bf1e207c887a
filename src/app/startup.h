#pragma once

// Start-up: embedded engine, settings, connection holders, local database, main window.
int runApplication(int argc, char** argv);
