// Intentionally empty: the library built from this file only carries a precompiled header for
// the libraries that reuse it (see korva_use_pch in cmake/Korva.cmake).
