/* Stands for a module of a clang sanitizer build (the fuzz tree): it needs a sanitizer runtime
   symbol that only the programs of its own build define. */
extern char __sanitizer_tessel_fixture_probe[];
char* TesselFixtureProbe(void) { return __sanitizer_tessel_fixture_probe; }
