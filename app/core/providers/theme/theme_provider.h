#pragma once

#include <tk/state.h>
#include <tk/theme_data.h>

class StorageService;

// Dark when the platform's appearance is dark at this moment, else light.
tk::ThemeMode _getSystemTheme();

// The theme mode stored under "themeSelectionKey" ("1" light, "2" dark), else the platform's.
tk::ThemeMode themeModeFromStore(const StorageService &store);

// The theme mode of the shell, worked out once per run; the settings page replaces it.
extern const tk::StateProvider<tk::ThemeMode> themeModeProvider;
