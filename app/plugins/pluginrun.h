// Running one plug-in: load its library, call PluginMain, unload it. Every
// failure is shown in an error box; none stops the program.
#pragma once
#include <cstdint>
#include <string>

// What PluginMain is given: the map window's bounds in degrees and the map's
// rectangle within the main window in pixels.
struct PluginMapWindow {
    double mapTop = 0, mapBottom = 0, mapRight = 0, mapLeft = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
};

enum class PluginResult {
    Succeeded,  // PluginMain returned 0
    NotLoaded,  // the library did not load
    NoEntry,    // the library has no PluginMain
    Failed,     // PluginMain returned something else
};

// Loads the library at PATH, calls its PluginMain with WINDOW and unloads it;
// NAME is the plug-in's name in the messages. The library is unloaded on
// every path once it was loaded.
PluginResult RunPlugin(const std::string& name, const std::string& path, const PluginMapWindow& window);
