// The program built from this file only carries a precompiled header for the test programs
// that reuse it (see korva_use_pch in cmake/Korva.cmake); it does nothing when run.
int main() {
    return 0;
}
