/* A hardware list library for the tests: ShowVorrak records its flags and the number of calls
   in variables the test reads through a handle of its own. Built a second time without the
   entry. */
#include <stdbool.h>

__attribute__((visibility("default"))) int vorrak_aufrufe = 0;
__attribute__((visibility("default"))) bool vorrak_flags[4] = {false, false, false, false};

#ifndef VORRAK_OHNE_EINSPRUNG
__attribute__((visibility("default"))) void ShowVorrak(bool Vorrak, bool Programm0, bool Programm1, bool Recorder)
{
    ++vorrak_aufrufe;
    vorrak_flags[0] = Vorrak;
    vorrak_flags[1] = Programm0;
    vorrak_flags[2] = Programm1;
    vorrak_flags[3] = Recorder;
}
#endif
