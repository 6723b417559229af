#pragma once
// Every layer keeps some process-wide state (settings, caches, counters, hooks) and has one
// function that puts all of it back to its start. Each layer registers that function once, from
// its own state file, with KORVA_REGISTER_LAYER_RESET; resetAllLayers then runs every reset
// registered in the program, lowest layer first (the tests do before every test).
//
// A static library's object file reaches a program only when the program uses something in it,
// so a registration alone would be dropped where the program uses nothing else of the state
// file. The library's build file therefore names the registration's anchor symbol
// (korva_layer_reset in cmake/Korva.cmake), and every test program that links the library keeps
// it.
#include <vector>

namespace platform {

// The layers from the bottom up, in the order in which they stand on each other.
enum class Layer {
    Platform,
    Model,
    Controls,
    Filtering,
    Reporting,
    Sync,
    Setup,
    Assessment,
    Update,
    Shell,
    Reader,
};

// The plain C++ part of a layer resets before its Qt part.
enum class LayerPart { Core, Qt };

using LayerResetFunction = void (*)();

struct LayerReset {
    Layer layer;
    LayerPart part;
    LayerResetFunction reset;
};

// Adds a reset; returns true, so that a registration can initialise a variable.
bool registerLayerReset(Layer layer, LayerPart part, LayerResetFunction reset);

// The registered resets in the order resetAllLayers runs them.
std::vector<LayerReset> registeredLayerResets();

// Runs every registered reset, lowest layer first.
void resetAllLayers();

} // namespace platform

// Registers `reset` for the library whose CMake target is `library` (platform_core, model, ...).
// The variable it defines is the anchor the library's build file names.
#define KORVA_REGISTER_LAYER_RESET(library, layer, part, reset)                                    \
    extern "C" const bool korvaLayerReset_##library;                                               \
    const bool korvaLayerReset_##library = ::platform::registerLayerReset(layer, part, reset)
